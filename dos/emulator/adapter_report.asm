; A boot sector that reports what the adapter answers through port E9h and
; ends the run: mode 13h through the BIOS, the Cirrus extension register
; SR06 after writing the unlock value 12h, the chip ID in CR27, GR0F after
; writing 20h (the Ahead extensions' enable) and after writing A7h, the
; VESA BIOS's signature and version (function 4F00h), then for each of the
; VESA modes 100h, 101h, 103h and 105h the status of 4F01h, the mode's
; attributes and its window granularity in KB, and last the status of
; 4F05h (window A to position 0). The report is two lines, such as
;   SR06=12 CR27=B8 GR0F=20 A7 4F00=004F VESA 0200
;   0100=014F 0000 0000 0101=004F 00BF 0010 ... 4F05=004F It ends with the
; exit line "@@QB EXIT 0", as the boot disk's loader ends, then writes
; "Shutdown" to port 8900h and halts.
org 0x7c00
bits 16
start:
    cli
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, 0x7c00
    sti
    mov ax, 0x0013
    int 0x10
    mov si, text_sr06
    call print
    mov dx, 0x3c4
    mov ax, 0x1206
    out dx, ax
    mov al, 0x06
    out dx, al
    inc dx
    in al, dx
    call print_hex
    mov si, text_cr27
    call print
    mov dx, 0x3d4
    mov al, 0x27
    out dx, al
    inc dx
    in al, dx
    call print_hex
    mov si, text_gr0f
    call print
    mov ah, 0x20
    call write_read_gr0f
    mov si, text_space
    call print
    mov ah, 0xa7
    call write_read_gr0f
    mov si, text_vbe
    call print
    mov di, 0x0600
    mov dword [di], 'VBE2'
    mov ax, 0x4f00
    int 0x10
    call print_hex_ax
    mov si, text_space
    call print
    mov si, 0x0600
    mov cx, 4
.signature:
    lodsb
    cmp al, ' '
    jb .dot
    cmp al, '~'
    jbe .put
.dot:
    mov al, '.'
.put:
    out 0xe9, al
    loop .signature
    mov si, text_space
    call print
    mov ax, [0x0604]
    call print_hex_ax
    mov al, 10
    out 0xe9, al
    mov bx, vesa_modes
.mode:
    mov cx, [bx]
    mov ax, cx
    call print_hex_ax
    mov al, '='
    out 0xe9, al
    mov di, 0x0800
    mov ax, 0x4f01
    int 0x10
    call print_hex_ax
    mov si, text_space
    call print
    mov ax, [0x0800]                ; mode attributes
    call print_hex_ax
    mov si, text_space
    call print
    mov ax, [0x0804]                ; window granularity
    call print_hex_ax
    mov si, text_space
    call print
    add bx, 2
    cmp bx, vesa_modes_end
    jb .mode
    mov si, text_4f05
    call print
    mov ax, 0x4f05
    xor bx, bx
    xor dx, dx
    int 0x10
    call print_hex_ax
    mov si, text_exit
    call print
    mov dx, 0x8900
    mov si, text_shutdown
.shutdown:
    lodsb
    out dx, al
    test al, al
    jnz .shutdown
.halt:
    cli
    hlt
    jmp .halt

; Writes AH to GR0F, reads it back and prints it.
write_read_gr0f:
    mov dx, 0x3ce
    mov al, 0x0f
    out dx, ax
    out dx, al
    inc dx
    in al, dx
    jmp print_hex

; Prints the zero-ended text at SI through port E9h.
print:
    lodsb
    test al, al
    jz .done
    out 0xe9, al
    jmp print
.done:
    ret

; Prints AX, or AL, as hexadecimal digits through port E9h.
print_hex_ax:
    push ax
    mov al, ah
    call print_hex
    pop ax
print_hex:
    push ax
    shr al, 4
    call .digit
    pop ax
.digit:
    and al, 0x0f
    add al, '0'
    cmp al, '9'
    jbe .out
    add al, 'A' - '9' - 1
.out:
    out 0xe9, al
    ret

text_sr06 db "SR06=", 0
text_cr27 db " CR27=", 0
text_gr0f db " GR0F=", 0
text_vbe db " 4F00=", 0
text_space db " ", 0
text_4f05 db "4F05=", 0
vesa_modes dw 0x100, 0x101, 0x103, 0x105
vesa_modes_end:
text_exit db 10, "@@QB EXIT 0", 10, 0
text_shutdown db "Shutdown", 0

    times 510 - ($ - $$) db 0
    dw 0xaa55
