; boot.asm - the boot disk: a boot sector and a real-mode loader that run
; one of the kit's DOS programs (its MZ .EXE, as DOS would load it) on a PC
; or an emulator without DOS, with a small INT 21h of its own.
;
; Build: nasm -f bin -o BOOTDISK.BIN boot.asm
; BOOTDISK.BIN is the boot sector, the loader and an empty directory (its
; last 1024 bytes); dos/linux_tools/bootdisk writes the 1.44 MB image: this
; file with the directory filled in, then the files, each from a sector
; boundary. See docs/dos.md, "The boot disk".
;
; Disk (1.44 MB, 18 sectors a track, 2 heads, 80 cylinders):
;   sector 0            the boot sector: loads sectors 1 .. LOADER_SECTORS
;                       (the loader and the directory) to 0800:0000 and
;                       jumps there with DL = the boot drive;
;   sectors 1 ..        the loader, then the directory (1024 bytes):
;     00  'QBD1'
;     04  u16 number of files (at most 32)
;     06  u16 index of the program file (the .EXE to run)
;     08  u16 flags: bit 0 = copy every output byte to COM1 as well
;     0A  6 bytes zero
;     10  128 bytes: the command tail as DOS keeps it at PSP:80h (length,
;         text, CR)
;     90  32 entries of 24 bytes: name (12 bytes, upper-case 8.3, zero
;         padded), u32 first sector, u32 size in bytes, u32 zero (the
;         loader keeps the file's segment there)
;   then the files.
;
; Memory (linear): 0000-04FF vectors and BIOS data; the loader's stack below
; 7C00; the loader and the directory from 8000; the files from 10000
; upwards, each from a paragraph; then the PSP and the program's load image
; with its minimum allocation, all below the top that INT 12h reports.
;
; Output: port E9h (QEMU's debugcon, Bochs's port E9h hack), and COM1 when
; the flag says so. Console writes (handles 1 and 2, function 09h) go out
; as they are. Everything else is a line of its own that starts with
; "@@QB " (a line end goes first when the console's last byte was not one):
;   @@QB START                     the loader runs
;   @@QB CREATE NAME               a file was created (or emptied)
;   @@QB WRITE NAME OFFSET COUNT   COUNT bytes written at OFFSET, as
;                                  hexadecimal lines of up to 64 digits,
;                                  then "@@QB END"
;   @@QB DELETE NAME               a file was deleted
;   @@QB EXIT N                    the program ended with errorlevel N
;   @@QB FAIL reason               the loader could not run the program
; After EXIT or FAIL the machine stops: the errorlevel (FAIL: 7Fh) goes to
; port F4h (QEMU's isa-debug-exit: QEMU exits with value * 2 + 1),
; "Shutdown" to port 8900h (Bochs), then interrupts off and HLT for ever.
;
; INT 21h (real mode, the caller's stack; CF set and AX = error on failure):
;   09h print DS:DX up to '$'     25h/35h set/get a vector   30h version 5.0
;   3Ch create (write only: the file goes out through the port)
;   3Dh open a file of the disk   3Eh close   3Fh read   40h write
;   41h delete   42h seek   4Ch exit   62h PSP segment
; Files of the disk are read from memory; a missing one is error 2, a file
; created in this run cannot be opened again (error 5), nor can a file of
; the disk be written (error 5). Other functions: error 1.
; INT 20h exits with errorlevel 0; INT 2Fh answers nothing (AX kept, so
; 4300h finds no XMS driver and the kit's host asks INT 15h 88h).

        cpu 386

LOADER_SEG      equ 0800h
FILES_SEG       equ 1000h
SECTORS_PER_TRACK equ 18
HEADS           equ 2
DIR_BYTES       equ 1024
DIR_FILES       equ 32
ENTRY_BYTES     equ 24
MAX_HANDLES     equ 12              ; 0-4 are the standard handles
MAX_CREATED     equ 8

; Directory fields.
D_MAGIC         equ 00h
D_COUNT         equ 04h
D_PROGRAM       equ 06h
D_FLAGS         equ 08h
D_TAIL          equ 10h
D_ENTRIES       equ 90h
E_NAME          equ 0
E_SECTOR        equ 12
E_SIZE          equ 16
E_SEGMENT       equ 20

; INT 21h frame after push ds, push es, pushad (offsets from BP).
F_EDI           equ 0
F_ESI           equ 4
F_EBX           equ 16
F_EDX           equ 20
F_ECX           equ 24
F_EAX           equ 28
F_ES            equ 32
F_DS            equ 34
F_FLAGS         equ 40

PORT_DEBUG      equ 0E9h
PORT_EXIT       equ 0F4h
PORT_BOCHS      equ 8900h
COM1            equ 3F8h

; ------------------------------------------------------------ boot sector
section boot start=0 vstart=7C00h
        bits 16
boot:
        jmp 0:.start                    ; CS = 0 whatever the BIOS used
.start:
        cli
        xor ax, ax
        mov ds, ax
        mov ss, ax
        mov sp, 7C00h
        sti
        mov [boot_drive], dl
        mov ax, LOADER_SEG
        mov es, ax
        mov si, 1                       ; the first sector of the loader
        mov di, LOADER_SECTORS
.next:
        call boot_read
        mov ax, es
        add ax, 20h
        mov es, ax
        inc si
        dec di
        jnz .next
        mov dl, [boot_drive]
        jmp LOADER_SEG:0

; Reads sector SI (from 0) of drive boot_drive into ES:0, three tries.
boot_read:
        mov bp, 3
.try:
        mov ax, si
        xor dx, dx
        mov cx, SECTORS_PER_TRACK
        div cx                          ; AX = track, DX = sector - 1
        mov cl, dl
        inc cl
        xor dx, dx
        mov bx, HEADS
        div bx                          ; AX = cylinder, DX = head
        mov ch, al
        mov dh, dl
        mov dl, [boot_drive]
        xor bx, bx
        mov ax, 0201h
        int 13h
        jnc .done
        xor ax, ax
        mov dl, [boot_drive]
        int 13h
        dec bp
        jnz .try
        mov si, boot_msg
.print:
        lodsb
        test al, al
        jz .stop
        out PORT_DEBUG, al
        jmp .print
.stop:
        mov al, 7Fh
        out PORT_EXIT, al
        cli
        hlt
        jmp .stop
.done:
        ret

boot_drive:     db 0
boot_msg:       db 10, '@@QB FAIL boot sector: cannot read the loader', 10, 0
        times 510 - ($ - boot) db 0
        dw 0AA55h

; ---------------------------------------------------------------- loader
section loader follows=boot vstart=0
loader:
        cli
        mov ax, cs
        mov ds, ax
        xor ax, ax
        mov ss, ax
        mov sp, 7C00h
        sti
        cld
        mov [drive], dl
        cmp dword [directory + D_MAGIC], 'QBD1'
        je .have_dir
        mov si, msg_no_dir
        jmp fail
.have_dir:
        test byte [directory + D_FLAGS], 1
        jz .no_serial
        call serial_init
.no_serial:
        mov si, msg_start
        call mark
        int 12h
        shl ax, 6
        mov [memory_top], ax

        ; The files, one after the other from FILES_SEG.
        mov word [next_seg], FILES_SEG
        mov cx, [directory + D_COUNT]
        cmp cx, DIR_FILES
        jbe .count_ok
        mov si, msg_bad_dir
        jmp fail
.count_ok:
        mov bx, directory + D_ENTRIES
        jcxz .loaded
.file:
        push cx
        call load_file
        pop cx
        add bx, ENTRY_BYTES
        loop .file
.loaded:
        call load_program
        ; not reached

; Loads the file of entry BX to next_seg and moves next_seg past it.
load_file:
        mov ax, [next_seg]
        mov [bx + E_SEGMENT], ax
        mov eax, [bx + E_SIZE]
        add eax, 511
        shr eax, 9                      ; sectors
        mov ecx, eax
        shl eax, 5                      ; paragraphs
        movzx edx, word [next_seg]
        add eax, edx
        movzx edx, word [memory_top]
        cmp eax, edx
        jbe .fits
        mov si, msg_files_memory
        jmp fail
.fits:
        mov [next_seg], ax
        mov si, [bx + E_SECTOR]
        mov es, [bx + E_SEGMENT]
        jcxz .done
.sector:
        call read_sector
        mov ax, es
        add ax, 20h
        mov es, ax
        inc si
        loop .sector
.done:
        ret

; Reads sector SI into ES:0, three tries; fails the boot when it cannot.
read_sector:
        pusha
        mov bp, 3
.try:
        mov ax, si
        xor dx, dx
        mov cx, SECTORS_PER_TRACK
        div cx
        mov cl, dl
        inc cl
        xor dx, dx
        mov bx, HEADS
        div bx
        mov ch, al
        mov dh, dl
        mov dl, [drive]
        xor bx, bx
        mov ax, 0201h
        int 13h
        jnc .done
        xor ax, ax
        mov dl, [drive]
        int 13h
        dec bp
        jnz .try
        mov si, msg_read
        jmp fail
.done:
        popa
        ret

; Loads the MZ program after the files and runs it.
load_program:
        mov bx, [directory + D_PROGRAM]
        cmp bx, [directory + D_COUNT]
        jb .index_ok
        mov si, msg_bad_dir
        jmp fail
.index_ok:
        imul bx, bx, ENTRY_BYTES
        add bx, directory + D_ENTRIES
        mov [program_entry], bx
        mov es, [bx + E_SEGMENT]
        cmp word [es:0], 'MZ'
        jne .not_mz
        cmp dword [bx + E_SIZE], 1Ch
        jae .head_ok
.not_mz:
        mov si, msg_not_mz
        jmp fail
.head_ok:
        ; The load image: pages * 512 (less the unused part of the last
        ; page) minus the header.
        movzx eax, word [es:4]
        shl eax, 9
        movzx edx, word [es:2]
        test edx, edx
        jz .whole_page
        sub eax, 512
        add eax, edx
.whole_page:
        movzx edx, word [es:8]
        shl edx, 4
        cmp eax, edx
        jb .not_mz
        cmp eax, [bx + E_SIZE]
        ja .not_mz
        mov [image_start], edx
        sub eax, edx
        mov [image_bytes], eax
        ; PSP, image and the minimum allocation must lie below the top.
        mov ax, [next_seg]
        mov [psp_seg], ax
        add ax, 10h
        mov [load_seg], ax
        mov eax, [image_bytes]
        add eax, 15
        shr eax, 4
        movzx edx, word [es:0Ah]
        add eax, edx
        movzx edx, word [load_seg]
        add eax, edx
        movzx edx, word [memory_top]
        cmp eax, edx
        jbe .room
        mov si, msg_program_memory
        jmp fail
.room:
        ; The image, then its relocations.
        movzx eax, word [bx + E_SEGMENT]
        shl eax, 4
        add eax, [image_start]
        movzx edi, word [load_seg]
        shl edi, 4
        mov ecx, [image_bytes]
        call copy_linear
        mov es, [bx + E_SEGMENT]
        mov cx, [es:6]
        mov si, [es:18h]
        jcxz .relocated
.relocation:
        mov es, [bx + E_SEGMENT]
        movzx eax, si
        add eax, 4
        cmp eax, [bx + E_SIZE]
        ja .not_mz
        mov di, [es:si]                 ; offset
        mov ax, [es:si + 2]             ; segment, from the load segment
        add ax, [load_seg]
        mov es, ax
        mov ax, [load_seg]
        add [es:di], ax
        add si, 4
        loop .relocation
.relocated:
        ; The PSP: INT 20h at 0, the top of memory at 2, the command tail
        ; at 80h.
        mov es, [psp_seg]
        xor di, di
        xor ax, ax
        mov cx, 128
        rep stosw
        mov word [es:0], 20CDh
        mov ax, [memory_top]
        mov [es:2], ax
        mov si, directory + D_TAIL
        mov di, 80h
        mov cx, 128
        rep movsb

        cli
        xor ax, ax
        mov es, ax
        mov word [es:20h * 4], int20
        mov [es:20h * 4 + 2], cs
        mov word [es:21h * 4], int21
        mov [es:21h * 4 + 2], cs
        mov word [es:2Fh * 4], int2f
        mov [es:2Fh * 4 + 2], cs

        mov es, [bx + E_SEGMENT]
        mov ax, [es:0Eh]
        add ax, [load_seg]
        mov dx, [es:10h]                ; SP
        mov cx, [es:16h]
        add cx, [load_seg]              ; CS
        mov si, [es:14h]                ; IP
        mov ss, ax
        mov sp, dx
        sti
        push cx
        push si
        mov ax, [cs:psp_seg]
        mov ds, ax
        mov es, ax
        xor ax, ax
        xor bx, bx
        xor cx, cx
        xor dx, dx
        xor si, si
        xor di, di
        xor bp, bp
        retf

; Copies ECX bytes from linear EAX to linear EDI (below 1 MB), in pieces
; that stay inside one segment each.
copy_linear:
        push ds
        push es
        pushad
.piece:
        test ecx, ecx
        jz .done
        mov ebx, ecx
        cmp ebx, 8000h
        jbe .size_ok
        mov ebx, 8000h
.size_ok:
        push eax
        push edi
        push ecx
        mov esi, eax
        shr eax, 4
        mov ds, ax
        and si, 0Fh
        mov eax, edi
        shr eax, 4
        mov es, ax
        and di, 0Fh
        mov cx, bx
        rep movsb
        pop ecx
        pop edi
        pop eax
        add eax, ebx
        add edi, ebx
        sub ecx, ebx
        jmp .piece
.done:
        popad
        pop es
        pop ds
        ret

; --------------------------------------------------------------- output
; All of these run with DS = the loader's segment.

serial_init:
        mov byte [serial], 1
        mov dx, COM1 + 1
        xor al, al
        out dx, al                      ; no interrupts
        mov dx, COM1 + 3
        mov al, 80h
        out dx, al                      ; divisor latch
        mov dx, COM1
        mov al, 1
        out dx, al                      ; 115200 baud
        inc dx
        xor al, al
        out dx, al
        mov dx, COM1 + 3
        mov al, 03h
        out dx, al                      ; 8 bits, no parity, 1 stop bit
        mov dx, COM1 + 2
        mov al, 07h
        out dx, al                      ; FIFO on and cleared
        ret

; AL = a byte for the console and the frames.
put_byte:
        out PORT_DEBUG, al
        cmp byte [serial], 0
        je .done
        push dx
        push cx
        push ax
        mov dx, COM1 + 5
        mov cx, 0FFFFh                  ; bounded: a missing UART never stops us
.wait:
        in al, dx
        test al, 20h
        jnz .ready
        loop .wait
.ready:
        pop ax
        mov dx, COM1
        out dx, al
        pop cx
        pop dx
.done:
        mov [last_byte], al
        ret

; DS:SI = zero-terminated text.
put_text:
        push ax
        push si
.next:
        lodsb
        test al, al
        jz .done
        call put_byte
        jmp .next
.done:
        pop si
        pop ax
        ret

; Starts a marker line: a line end first when the last byte was not one,
; then "@@QB " and the zero-terminated word at SI.
mark_start:
        push ax
        push si
        cmp byte [last_byte], 10
        je .fresh
        mov al, 10
        call put_byte
.fresh:
        mov si, msg_mark
        call put_text
        pop si
        pop ax
        jmp put_text

; A whole marker line: "@@QB " and the word at SI.
mark:
        call mark_start
        jmp put_line_end

put_line_end:
        push ax
        mov al, 10
        call put_byte
        pop ax
        ret

put_space:
        push ax
        mov al, ' '
        call put_byte
        pop ax
        ret

; EAX in decimal.
put_decimal:
        pushad
        mov ebx, 10
        xor cx, cx
.divide:
        xor edx, edx
        div ebx
        push dx
        inc cx
        test eax, eax
        jnz .divide
.digit:
        pop ax
        add al, '0'
        call put_byte
        loop .digit
        popad
        ret

; AL in two hexadecimal digits.
put_hex_byte:
        push ax
        push bx
        mov bl, al
        shr al, 4
        call .digit
        mov al, bl
        and al, 0Fh
        call .digit
        pop bx
        pop ax
        ret
.digit:
        add al, '0'
        cmp al, '9'
        jbe .put
        add al, 'A' - '9' - 1
.put:
        jmp put_byte

; DS:SI = a name of up to 12 bytes, zero padded.
put_name:
        push ax
        push cx
        push si
        mov cx, 12
.next:
        lodsb
        test al, al
        jz .done
        call put_byte
        loop .next
.done:
        pop si
        pop cx
        pop ax
        ret

; SI = reason: "@@QB FAIL reason", then the stop with 7Fh.
fail:
        push cs
        pop ds
        push si
        mov si, msg_fail
        call mark_start
        pop si
        call put_text
        call put_line_end
        mov al, 7Fh
        jmp stop

; AL = errorlevel: stops the machine.
stop:
        mov dx, PORT_EXIT
        out dx, al
        mov dx, PORT_BOCHS
        mov si, msg_shutdown
.bochs:
        lodsb
        test al, al
        jz .halt
        out dx, al
        jmp .bochs
.halt:
        cli
        hlt
        jmp .halt

; ------------------------------------------------------- the interrupts
int20:
        push cs
        pop ds
        xor al, al
        jmp exit_program

int2f:
        iret

int21:
        push ds
        push es
        pushad
        mov bp, sp
        push cs
        pop ds
        cld
        mov ax, [bp + F_EAX]
        cmp ah, 09h
        je dos_print
        cmp ah, 25h
        je dos_set_vector
        cmp ah, 30h
        je dos_version
        cmp ah, 35h
        je dos_get_vector
        cmp ah, 3Ch
        je dos_create
        cmp ah, 3Dh
        je dos_open
        cmp ah, 3Eh
        je dos_close
        cmp ah, 3Fh
        je dos_read
        cmp ah, 40h
        je dos_write
        cmp ah, 41h
        je dos_delete
        cmp ah, 42h
        je dos_seek
        cmp ah, 4Ch
        je dos_exit
        cmp ah, 62h
        je dos_psp
        mov ax, 1                       ; invalid function
; AX = the DOS error.
dos_fail:
        mov [bp + F_EAX], ax
        or byte [bp + F_FLAGS], 1
        jmp dos_return
dos_ok:
        and byte [bp + F_FLAGS], 0FEh
dos_return:
        popad
        pop es
        pop ds
        iret

dos_print:
        mov es, [bp + F_DS]
        mov si, [bp + F_EDX]
        mov cx, 0FFFFh
.next:
        mov al, [es:si]
        cmp al, '$'
        je dos_ok
        call put_byte
        inc si
        loop .next
        jmp dos_ok

dos_set_vector:
        xor bx, bx
        mov es, bx
        movzx bx, al
        shl bx, 2
        mov dx, [bp + F_EDX]
        mov cx, [bp + F_DS]
        cli
        mov [es:bx], dx
        mov [es:bx + 2], cx
        sti
        jmp dos_ok

dos_get_vector:
        xor bx, bx
        mov es, bx
        movzx bx, al
        shl bx, 2
        mov dx, [es:bx]
        mov cx, [es:bx + 2]
        mov [bp + F_EBX], dx
        mov [bp + F_ES], cx
        jmp dos_ok

dos_version:
        mov word [bp + F_EAX], 0005h
        mov word [bp + F_EBX], 0
        mov word [bp + F_ECX], 0
        jmp dos_ok

dos_psp:
        mov ax, [psp_seg]
        mov [bp + F_EBX], ax
        jmp dos_ok

dos_exit:
        jmp exit_program

; The caller's DS:DX name into name_buf: the part after the last ':' or
; '\', upper case, at most 12 bytes, zero padded. CF set when the name is
; empty or longer.
take_name:
        mov es, [bp + F_DS]
        mov si, [bp + F_EDX]
        mov di, si                      ; the start of the last part
        mov cx, 128
.scan:
        mov al, [es:si]
        test al, al
        jz .scanned
        inc si
        cmp al, ':'
        je .part
        cmp al, '\'
        jne .more
.part:
        mov di, si
.more:
        loop .scan
        stc
        ret
.scanned:
        mov si, di
        push ds
        push es
        pop ds
        pop es                          ; DS = the caller's, ES = ours
        mov di, name_buf
        mov cx, 12
.copy:
        lodsb
        test al, al
        jz .pad
        cmp al, 'a'
        jb .upper
        cmp al, 'z'
        ja .upper
        sub al, 20h
.upper:
        stosb
        loop .copy
        cmp byte [si], 0
        jne .too_long
.pad:
        xor al, al
        rep stosb
        push es
        pop ds
        cmp byte [name_buf], 0
        je .bad
        clc
        ret
.too_long:
        push es
        pop ds
.bad:
        stc
        ret

; Compares name_buf with the 12 bytes at DI (DS); ZF set when equal.
same_name:
        push cx
        push si
        push di
        push es
        push ds
        pop es
        mov si, name_buf
        mov cx, 12
        repe cmpsb
        pop es
        pop di
        pop si
        pop cx
        ret

; The disk file named name_buf: BX = its entry; CF set when none.
find_file:
        mov bx, directory + D_ENTRIES
        mov cx, [directory + D_COUNT]
        jcxz .none
.next:
        mov di, bx
        call same_name
        je .found
        add bx, ENTRY_BYTES
        loop .next
.none:
        stc
        ret
.found:
        clc
        ret

; The file created in this run named name_buf: BX = its record; CF set
; when none.
find_created:
        mov bx, created
        mov cx, MAX_CREATED
.next:
        mov di, bx
        call same_name
        je .found
        add bx, C_BYTES
        loop .next
        stc
        ret
.found:
        clc
        ret

; A free handle: BX = its number, DI = its record; CF set when none.
free_handle:
        mov bx, 5
        mov di, handles + 5 * H_BYTES
.next:
        cmp byte [di + H_KIND], 0
        je .found
        add di, H_BYTES
        inc bx
        cmp bx, MAX_HANDLES
        jb .next
        stc
        ret
.found:
        clc
        ret

; The record of the caller's handle BX: DI; CF set when it is not open.
; Handles 0-4 have records of kind K_STANDARD.
handle_record:
        mov bx, [bp + F_EBX]
        cmp bx, MAX_HANDLES
        jae .bad
        imul di, bx, H_BYTES
        add di, handles
        cmp byte [di + H_KIND], 0
        je .bad
        clc
        ret
.bad:
        stc
        ret

dos_create:
        call take_name
        jc .bad_name
        call free_handle
        jc .no_handle
        push bx
        push di
        call find_created
        jnc .have
        ; a new record: the first free one
        mov bx, created
        mov cx, MAX_CREATED
.find_free:
        cmp byte [bx], 0
        je .take
        add bx, C_BYTES
        loop .find_free
        pop di
        pop bx
        jmp .no_handle
.take:
        mov si, name_buf
        mov di, bx
        push es
        push ds
        pop es
        mov cx, 12
        rep movsb
        pop es
.have:
        mov dword [bx + C_SIZE], 0
        mov si, bx
        pop di
        mov byte [di + H_KIND], K_CREATED
        mov [di + H_RECORD], si
        mov dword [di + H_POSITION], 0
        mov si, msg_create
        call mark_start
        mov si, [di + H_RECORD]
        call put_name
        call put_line_end
        pop bx
        mov [bp + F_EAX], bx
        jmp dos_ok
.bad_name:
        mov ax, 3                       ; path not found
        jmp dos_fail
.no_handle:
        mov ax, 4                       ; too many open files
        jmp dos_fail

dos_open:
        call take_name
        jc .missing
        call find_created
        jnc .denied
        call find_file
        jc .missing
        mov si, bx
        call free_handle
        jc .no_handle
        mov byte [di + H_KIND], K_DISK
        mov al, [bp + F_EAX]
        and al, 3
        mov [di + H_ACCESS], al
        mov [di + H_RECORD], si
        mov dword [di + H_POSITION], 0
        mov [bp + F_EAX], bx
        jmp dos_ok
.missing:
        mov ax, 2
        jmp dos_fail
.denied:
        mov ax, 5
        jmp dos_fail
.no_handle:
        mov ax, 4
        jmp dos_fail

dos_close:
        call handle_record
        jc bad_handle
        cmp bx, 5
        jb dos_ok
        mov byte [di + H_KIND], 0
        jmp dos_ok

bad_handle:
        mov ax, 6
        jmp dos_fail

dos_read:
        call handle_record
        jc bad_handle
        cmp byte [di + H_KIND], K_DISK
        je .disk
        cmp byte [di + H_KIND], K_STANDARD
        jne denied
        mov word [bp + F_EAX], 0        ; the standard handles read nothing
        jmp dos_ok
.disk:
        cmp byte [di + H_ACCESS], 1     ; opened for writing only
        je denied
        mov si, [di + H_RECORD]
        mov eax, [si + E_SIZE]
        sub eax, [di + H_POSITION]
        jae .left
        xor eax, eax                    ; past the end
.left:
        movzx ecx, word [bp + F_ECX]
        cmp ecx, eax
        jbe .count
        mov ecx, eax
.count:
        movzx eax, word [si + E_SEGMENT]
        shl eax, 4
        add eax, [di + H_POSITION]
        add [di + H_POSITION], ecx
        mov [bp + F_EAX], cx
        movzx edi, word [bp + F_DS]
        shl edi, 4
        movzx edx, word [bp + F_EDX]
        add edi, edx
        call copy_linear
        jmp dos_ok

denied:
        mov ax, 5
        jmp dos_fail

dos_write:
        call handle_record
        jc bad_handle
        mov cx, [bp + F_ECX]
        mov [bp + F_EAX], cx
        cmp byte [di + H_KIND], K_CREATED
        je .file
        cmp byte [di + H_KIND], K_STANDARD
        jne denied
        cmp bx, 1
        je .console
        cmp bx, 2
        jne dos_ok                      ; 0, 3, 4: taken and dropped
.console:
        mov es, [bp + F_DS]
        mov si, [bp + F_EDX]
        jcxz .done
.byte:
        mov al, [es:si]
        call put_byte
        inc si
        loop .byte
.done:
        jmp dos_ok
.file:
        test cx, cx
        jz dos_ok
        mov si, msg_write
        call mark_start
        mov si, [di + H_RECORD]
        call put_name
        call put_space
        mov eax, [di + H_POSITION]
        call put_decimal
        call put_space
        movzx eax, cx
        call put_decimal
        call put_line_end
        add [di + H_POSITION], eax
        mov eax, [di + H_POSITION]
        cmp eax, [si + C_SIZE]
        jbe .size_kept
        mov [si + C_SIZE], eax
.size_kept:
        mov es, [bp + F_DS]
        mov si, [bp + F_EDX]
        xor dx, dx                      ; bytes on this line
.hex:
        mov al, [es:si]
        call put_hex_byte
        inc si
        inc dx
        cmp dx, 32
        jb .same_line
        call put_line_end
        xor dx, dx
.same_line:
        loop .hex
        test dx, dx
        jz .ended
        call put_line_end
.ended:
        mov si, msg_end
        call mark
        jmp dos_ok

dos_delete:
        call take_name
        jc .missing
        call find_created
        jnc .created
        call find_file
        jc .missing
        mov byte [bx + E_NAME], 0       ; gone from the directory
        jmp .said
.created:
        mov byte [bx], 0
.said:
        mov si, msg_delete
        call mark_start
        mov si, name_buf
        call put_name
        call put_line_end
        jmp dos_ok
.missing:
        mov ax, 2
        jmp dos_fail

dos_seek:
        call handle_record
        jc bad_handle
        cmp byte [di + H_KIND], K_STANDARD
        jne .file
        mov dword [bp + F_EAX], 0
        mov word [bp + F_EDX], 0
        jmp dos_ok
.file:
        mov ax, [bp + F_ECX]
        shl eax, 16
        mov ax, [bp + F_EDX]            ; EAX = the offset
        mov cl, [bp + F_EAX]            ; AL = the origin
        cmp cl, 0
        je .set
        cmp cl, 1
        je .current
        cmp cl, 2
        je .end
        mov ax, 1
        jmp dos_fail
.current:
        add eax, [di + H_POSITION]
        jmp .set
.end:
        mov si, [di + H_RECORD]
        cmp byte [di + H_KIND], K_DISK
        je .disk_end
        add eax, [si + C_SIZE]
        jmp .set
.disk_end:
        add eax, [si + E_SIZE]
.set:
        test eax, eax
        jns .position
        mov ax, 19h                     ; seek error
        jmp dos_fail
.position:
        mov [di + H_POSITION], eax
        mov [bp + F_EAX], ax
        shr eax, 16
        mov [bp + F_EDX], ax
        jmp dos_ok

; AL = errorlevel: "@@QB EXIT N", then the stop.
exit_program:
        push ax
        mov si, msg_exit
        call mark_start
        movzx eax, al
        call put_decimal
        call put_line_end
        pop ax
        jmp stop

; ------------------------------------------------------------------ data
K_STANDARD      equ 1
K_DISK          equ 2
K_CREATED       equ 3
H_KIND          equ 0
H_ACCESS        equ 1
H_RECORD        equ 2               ; the directory entry or created record
H_POSITION      equ 4
H_BYTES         equ 8
C_SIZE          equ 12
C_BYTES         equ 16

        align 4
handles:
        times 5 db K_STANDARD, 2, 0, 0, 0, 0, 0, 0
        times (MAX_HANDLES - 5) * H_BYTES db 0
created:        times MAX_CREATED * C_BYTES db 0
name_buf:       times 12 db 0
image_start:    dd 0
image_bytes:    dd 0
memory_top:     dw 0
next_seg:       dw 0
psp_seg:        dw 0
load_seg:       dw 0
program_entry:  dw 0
drive:          db 0
serial:         db 0
last_byte:      db 10

msg_mark:       db '@@QB ', 0
msg_start:      db 'START', 0
msg_create:     db 'CREATE ', 0
msg_write:      db 'WRITE ', 0
msg_end:        db 'END', 0
msg_delete:     db 'DELETE ', 0
msg_exit:       db 'EXIT ', 0
msg_fail:       db 'FAIL ', 0
msg_shutdown:   db 'Shutdown', 0
msg_no_dir:     db 'no directory on the disk', 0
msg_bad_dir:    db 'the directory is damaged', 0
msg_read:       db 'cannot read the disk', 0
msg_files_memory: db 'the files do not fit conventional memory', 0
msg_program_memory: db 'the program does not fit conventional memory', 0
msg_not_mz:     db 'the program is not an MZ executable', 0

; The directory: the last DIR_BYTES of the file, filled in by the image
; tool.
        align 512
directory:
        db 'QBD1'
        times DIR_BYTES - 4 db 0
loader_end:

LOADER_SECTORS equ (loader_end - loader) / 512
