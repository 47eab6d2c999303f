; stub.asm - the kit's DOS host: an MZ executable that runs a flat 32-bit
; protected-mode program image carried inside it.
;
; Build: nasm -f bin -DPROGRAM="path/to/program.bin" -o NAME.EXE stub.asm
; The program is a flat binary linked at 0x110000 by dos/platform/program.ld; its
; first 16 bytes are the header "QPM1", entry, end of loaded bytes, end of
; bss (absolute addresses, little-endian).
;
; What the stub does, in order (real mode):
;   1. refuses to run on an 8086/286 (flags test) and in virtual 8086 mode
;      (an expanded-memory manager or another protected-mode host is
;      active): such a machine cannot be taken over;
;   2. checks the program header, and that memory covers 0x110000 up to the
;      program's top (end of bss rounded up to 16, plus a 64 KB stack):
;      with an XMS driver present the largest free extended block is
;      allocated and locked and must cover that range; without one,
;      interrupt 15h AH = 88h must report enough extended memory. The end
;      of the memory the program may use is recorded: the end of the XMS
;      block (base + KB * 1024), or 0x100000 + AX KB;
;   3. enables A20 (port 92h, then the keyboard controller) and checks it
;      with a wrap test at 0000:0500 / FFFF:0510;
;   4. builds the GDT and the IDT, moves the master PIC to vectors 20h-27h
;      and enters protected mode;
;   5. copies the program to 0x110000, zeroes its bss, sets ESP to the top
;      (16-byte aligned), enables interrupts and calls
;      int32_t entry(const char *command_tail) (cdecl). The tail is the PSP
;      command tail without its leading blanks and its CR, zero-terminated;
;   6. when entry returns, goes back to real mode (PIC restored), frees the
;      XMS block, puts A20 back as it found it (a program loaded low with
;      a packed header relies on the wrap at 1 MB) and exits with the
;      result's low byte as errorlevel.
; The stub refuses to start with errorlevel 254 and a message; an
; exception in protected mode prints its number, EIP and error code and
; exits with errorlevel 255.
;
; Memory map (linear addresses):
;   stub segment S (S = CS at start): this code and data, the real-mode
;       stack, then the incbin'd program image; all of the stub's own code
;       and data lie in the first 64 KB of S.
;   pool: 48 KB of conventional memory right after the load image (the MZ
;       header asks DOS for it), handed out by INT 31h 0100h.
;   0x110000 (above the HMA): the program, its bss, then its 64 KB stack
;       up to program_top;
;   program_top .. memory_end: extended memory handed out by INT 31h 0501h,
;       from the low end upwards; memory_end is the end of the XMS block or
;       of the extended memory that interrupt 15h 88h reports.
;
; Selectors (GDT):
;   08h  32-bit code, base 0, limit 4 GB, ring 0      (the program)
;   10h  32-bit data, base 0, limit 4 GB               (the program: DS ES SS FS GS)
;   18h  32-bit code, base S*16, limit 64 KB           (the stub's handlers)
;   20h  32-bit data, base S*16, limit 64 KB           (the stub's data)
;   28h  16-bit code, base S*16, limit 64 KB           (the way back to real mode)
;   30h  16-bit data, base S*16, limit 64 KB           (real-mode-compatible limits)
;
; Interrupts (IDT, 256 gates, all 32-bit interrupt gates in selector 18h):
;   00h-1Fh  exceptions: message and errorlevel 255;
;   20h-27h  IRQ 0-7 (master PIC, moved here while in protected mode; put
;            back at 08h for every switch to real mode), reflected to the
;            real-mode vectors 08h-0Fh;
;   31h      the host's services (below);
;   70h-77h  IRQ 8-15: the slave PIC stays at 70h, reflected to real-mode
;            70h-77h;
;   any other vector: a message naming no vector and errorlevel 255.
; A reflected IRQ runs its real-mode handler on the stub's real-mode stack
; with interrupts disabled, as the real interrupt would. The program runs
; with interrupts enabled.
;
; INT 31h services (ring 0, flat); every register that a function returns
; no value in is kept; CF clear on success, set on failure with AX = error:
;   AX = 0300h  real-mode interrupt BL (BH ignored, CX must be 0) with the
;               32h-byte register structure at ES:EDI (00 EDI, 04 ESI,
;               08 EBP, 0C reserved, 10 EBX, 14 EDX, 18 ECX, 1C EAX,
;               20 flags, 22 ES, 24 DS, 26 FS, 28 GS, 2A IP, 2C CS, 2E SP,
;               30 SS). SS:SP = 0 uses the stub's real-mode stack. The
;               interrupt runs with the caller's interrupt flag; the
;               structure receives the registers and flags it returned.
;   AX = 0100h  BX paragraphs of conventional memory: AX = segment, DX =
;               10h (the flat data selector: the block is at AX * 16). On
;               failure AX = 0008h and BX = the largest block left.
;   AX = 0101h  DX = segment of a block to free (the selector of every block
;               is the same, so the segment names it); AX = 0009h on a bad
;               segment.
;   The pool holds up to 8 live blocks, taken from its low end upwards.
;   Blocks may be freed in any order; the room of a freed block is reused
;   once every block above it is freed too.
;   AX = 0500h  ES:EDI = a 30h-byte buffer: its first dword receives the
;               largest free block of extended memory in bytes, the other
;               eleven dwords 0FFFFFFFFh (no paging, nothing else to tell).
;   AX = 0501h  BX:CX = bytes of extended memory: BX:CX = the block's linear
;               address, SI:DI = its handle (the same address). Blocks are
;               taken upwards from program_top, each rounded up to 16 bytes
;               and 16-byte aligned, never past memory_end. AX = 8013h when
;               not enough is left, 8021h for a size of 0.
;   There is no 0502h: extended blocks are never given back before the
;   program ends (the C runtime takes all of it once, at its start).
;
; Switching: one routine (to_real) goes from protected to real mode; the
; real-mode interrupt service, the IRQ reflection and the exit all use it,
; each naming the real-mode code to continue at. to_prot is the way back.
; Interrupts are off while switching.

%ifndef PROGRAM
%error "define PROGRAM as the path of the program image"
%endif

PROGRAM_BASE    equ 0x110000
STACK_BYTES     equ 0x10000
POOL_PARAS      equ 3072                ; 48 KB
POOL_BLOCKS     equ 8
RM_STACK_BYTES  equ 4096

SEL_FLATCODE    equ 08h
SEL_FLATDATA    equ 10h
SEL_CODE32      equ 18h
SEL_DATA32      equ 20h
SEL_CODE16      equ 28h
SEL_DATA16      equ 30h

IDT_GATES       equ 100h

; Offsets in the real-mode register structure.
R_EDI   equ 00h
R_ESI   equ 04h
R_EBP   equ 08h
R_EBX   equ 10h
R_EDX   equ 14h
R_ECX   equ 18h
R_EAX   equ 1Ch
R_FLAGS equ 20h
R_ES    equ 22h
R_DS    equ 24h
R_FS    equ 26h
R_GS    equ 28h
R_SP    equ 2Eh
R_SS    equ 30h
R_SIZE  equ 32h

; ---------------------------------------------------------------- MZ header
section .text start=0
mz_header:
        db 'MZ'
        dw FILE_BYTES % 512             ; bytes in the last page
        dw (FILE_BYTES + 511) / 512     ; pages
        dw 0                            ; relocations
        dw 2                            ; header paragraphs
        dw POOL_PARAS                   ; extra paragraphs needed (the pool)
        dw POOL_PARAS                   ; and wanted
        dw 0                            ; SS, relative to the load segment
        dw rm_stack_top                 ; SP
        dw 0                            ; checksum
        dw start                        ; IP
        dw 0                            ; CS, relative
        dw 1Ch                          ; relocation table offset
        dw 0                            ; overlay
        times 32 - ($ - mz_header) db 0

FILE_BYTES equ 32 + (program_end - body_start)
LOAD_PARAS equ (program_end - body_start + 15) / 16

; --------------------------------------------------------- real-mode start
section body follows=.text vstart=0
body_start:
        bits 16

start:
        mov ax, cs
        mov ds, ax
        mov [psp_seg], es

        ; 8086: flags bits 12-15 always set; 286 in real mode: always clear.
        pushf
        pop ax
        mov cx, ax
        and ax, 0FFFh
        push ax
        popf
        pushf
        pop ax
        and ax, 0F000h
        cmp ax, 0F000h
        je .not386
        or cx, 7000h
        push cx
        popf
        pushf
        pop ax
        test ax, 7000h
        jz .not386
        and cx, 8FFFh
        push cx
        popf
        jmp .is386
.not386:
        mov dx, msg_not386
        jmp refuse
.is386:
        smsw ax
        test al, 1
        jz .real_mode
        mov dx, msg_v86
        jmp refuse
.real_mode:
        xor eax, eax
        mov ax, cs
        shl eax, 4
        mov [stub_base], eax
        mov ax, cs
        add ax, LOAD_PARAS
        mov [pool_seg], ax
        mov [far_back_seg], cs

        call copy_tail
        call check_header
        call check_memory
        call enable_a20

        ; Descriptor bases and table registers.
        mov eax, [stub_base]
        mov bx, gdt + SEL_CODE32
        call set_base
        mov bx, gdt + SEL_DATA32
        call set_base
        mov bx, gdt + SEL_CODE16
        call set_base
        mov bx, gdt + SEL_DATA16
        call set_base
        mov eax, [stub_base]
        add eax, gdt
        mov [gdtr + 2], eax
        mov eax, [stub_base]
        add eax, idt
        mov [pm_idtr + 2], eax
        call build_idt

        cli
        mov bl, 20h
        call pic_master_base
        o32 lgdt [gdtr]
        o32 lidt [pm_idtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp dword SEL_CODE32:pm_start

; DX = '$'-terminated message; exits with errorlevel 254.
refuse:
        mov ah, 09h
        int 21h
        mov ax, 4CFEh
        int 21h

; Copies the PSP command tail to cmd_tail without leading blanks and CR.
copy_tail:
        push ds
        mov ds, [cs:psp_seg]
        mov si, 81h
        xor cx, cx
        mov cl, [80h]
        cmp cl, 126
        jbe .len_ok
        mov cl, 126
.len_ok:
        mov di, cmd_tail
.skip:
        jcxz .done
        mov al, [si]
        cmp al, ' '
        je .blank
        cmp al, 9
        jne .copy
.blank:
        inc si
        dec cx
        jmp .skip
.copy:
        jcxz .done
        mov al, [si]
        cmp al, 0Dh
        je .done
        mov [cs:di], al
        inc si
        inc di
        dec cx
        jmp .copy
.done:
        mov byte [cs:di], 0
        pop ds
        ret

; Checks the program header and computes the program's top.
check_header:
        cmp dword [program], 'QPM1'
        jne .bad
        mov eax, [program + 4]          ; entry
        cmp eax, PROGRAM_BASE
        jb .bad
        cmp eax, [program + 8]
        jae .bad
        mov eax, [program + 8]          ; end of loaded bytes
        cmp eax, PROGRAM_BASE + (program_end - program)
        jb .bad
        mov eax, [program + 12]         ; end of bss
        cmp eax, [program + 8]
        jb .bad
        cmp eax, 0x01000000             ; a program above 16 MB is not ours
        ja .bad
        add eax, 15
        and eax, 0FFFFFFF0h
        add eax, STACK_BYTES
        mov [program_top], eax
        mov [extended_next], eax
        ret
.bad:
        mov dx, msg_header
        jmp refuse

; Extended memory must cover PROGRAM_BASE .. program_top.
check_memory:
        mov ax, 4300h
        int 2Fh
        cmp al, 80h
        je .xms
        clc
        mov ah, 88h
        int 15h
        jc .short
        movzx eax, ax
        shl eax, 10
        add eax, 100000h
        cmp eax, [program_top]
        jb .short
        mov [memory_end], eax
        ret
.xms:
        mov ax, 4310h
        int 2Fh
        mov [xms_entry], bx
        mov [xms_entry + 2], es
        push ds
        pop es
        mov ah, 08h                     ; largest free block, KB in AX
        call far [xms_entry]
        test ax, ax
        jz .short
        mov [xms_kb], ax
        mov dx, ax
        mov ah, 09h
        call far [xms_entry]
        cmp ax, 1
        jne .short
        mov [xms_handle], dx
        mov ah, 0Ch
        call far [xms_entry]
        cmp ax, 1
        jne .xms_free
        mov byte [xms_locked], 1
        shl edx, 16
        mov dx, bx                      ; EDX = linear base
        cmp edx, PROGRAM_BASE
        ja .xms_refuse
        movzx eax, word [xms_kb]
        shl eax, 10
        add eax, edx
        cmp eax, [program_top]
        jb .xms_refuse
        mov [memory_end], eax
        ret
.xms_refuse:
        call xms_release
        mov dx, msg_xms
        jmp refuse
.xms_free:
        call xms_release
.short:
        mov dx, msg_memory
        jmp refuse

; Unlocks and frees the XMS block, if any.
xms_release:
        cmp word [cs:xms_handle], 0
        je .none
        push ds
        push cs
        pop ds
        mov dx, [xms_handle]
        cmp byte [xms_locked], 0
        je .free
        mov ah, 0Dh
        call far [xms_entry]
.free:
        mov dx, [xms_handle]
        mov ah, 0Ah
        call far [xms_entry]
        mov word [xms_handle], 0
        pop ds
.none:
        ret

; ZF set when A20 is enabled (0000:0500 and FFFF:0510 are different bytes).
a20_test:
        push ds
        push es
        xor ax, ax
        mov ds, ax
        dec ax
        mov es, ax
        mov bl, [ds:0500h]
        mov bh, [es:0510h]
        mov byte [ds:0500h], 00h
        mov byte [es:0510h], 0FFh
        mov al, [ds:0500h]
        mov [es:0510h], bh
        mov [ds:0500h], bl
        cmp al, 00h
        pop es
        pop ds
        ret

enable_a20:
        call a20_test
        je .on
        in al, 92h
        or al, 02h
        and al, 0FEh
        out 92h, al
        mov byte [a20_switched], 1
        mov cx, 1000h
.wait92:
        call a20_test
        je .on
        loop .wait92
        mov byte [a20_switched], 2
        call kbc_wait
        mov al, 0D1h
        out 64h, al
        call kbc_wait
        mov al, 0DFh
        out 60h, al
        call kbc_wait
        mov cx, 1000h
.waitkbc:
        call a20_test
        je .on
        loop .waitkbc
        mov dx, msg_a20
        jmp refuse
.on:
        ret

; Disables A20 again if enable_a20 enabled it.
restore_a20:
        cmp byte [a20_switched], 1
        jb .done
        ja .kbc
        in al, 92h
        and al, 0FCh
        out 92h, al
        ret
.kbc:
        call kbc_wait
        mov al, 0D1h
        out 64h, al
        call kbc_wait
        mov al, 0DDh
        out 60h, al
        call kbc_wait
.done:
        ret

kbc_wait:
        push cx
        mov cx, 0FFFFh
.loop:
        in al, 64h
        test al, 2
        jz .done
        loop .loop
.done:
        pop cx
        ret

; EAX = base, BX = descriptor address.
set_base:
        mov [bx + 2], ax
        push eax
        shr eax, 16
        mov [bx + 4], al
        mov [bx + 7], ah
        pop eax
        ret

; Fills the IDT from the handler tables.
build_idt:
        mov di, idt
        mov cx, IDT_GATES
.unexpected:
        mov ax, unexpected
        call put_gate
        loop .unexpected
        mov di, idt
        xor si, si
.exceptions:
        mov ax, [exc_handlers + si]
        call put_gate
        add si, 2
        cmp si, 32 * 2
        jb .exceptions
        xor si, si
.master:
        mov di, idt + 20h * 8
        mov ax, si
        shl ax, 2                       ; si counts by 2; 8 bytes a gate
        add di, ax
        mov ax, [irq_handlers + si]
        call put_gate
        add si, 2
        cmp si, 8 * 2
        jb .master
.slave:
        mov di, idt + 70h * 8 - 8 * 8
        mov ax, si
        shl ax, 2
        add di, ax
        mov ax, [irq_handlers + si]
        call put_gate
        add si, 2
        cmp si, 16 * 2
        jb .slave
        mov di, idt + 31h * 8
        mov ax, int31
        call put_gate
        ret

; AX = handler offset, DI = gate address.
put_gate:
        mov [di], ax
        mov word [di + 2], SEL_CODE32
        mov word [di + 4], 8E00h        ; present, ring 0, 32-bit interrupt gate
        mov word [di + 6], 0
        add di, 8
        ret

; BL = vector base of the master PIC; the mask is kept.
pic_master_base:
        in al, 21h
        mov ah, al
        mov al, 11h                     ; ICW1: edge, cascade, ICW4
        out 20h, al
        out 80h, al
        mov al, bl                      ; ICW2: vector base
        out 21h, al
        out 80h, al
        mov al, 04h                     ; ICW3: slave on IRQ 2
        out 21h, al
        out 80h, al
        mov al, 01h                     ; ICW4: 8086 mode
        out 21h, al
        out 80h, al
        mov al, ah
        out 21h, al
        ret

; ------------------------------------------------- real mode, continuations
; Entered by to_real with CS = DS = ES = SS = S, SP = top of the real-mode
; stack, interrupts off, real-mode IDT and PIC.

; Runs the real-mode interrupt whose vector is in rm_vector: with the
; registers of rm_regs when rm_with_regs is set (and stores them back), or
; as a reflected IRQ.
rm_call:
        cmp byte [rm_with_regs], 0
        jne .with_regs
        pushf
        call far [rm_vector]
        cli
        mov ax, cs
        mov ds, ax
        mov ss, ax
        mov sp, rm_stack_top
        jmp to_prot
.with_regs:
        mov ax, [rm_regs + R_SS]
        mov bx, [rm_regs + R_SP]
        mov cx, ax
        or cx, bx
        jz .own_stack
        mov ss, ax
        mov sp, bx
.own_stack:
        mov ax, [rm_regs + R_FLAGS]
        and ax, 0FCFFh                  ; IF and TF come from the caller
        or ax, [rm_if]
        push ax
        mov ax, [rm_regs + R_ES]
        mov es, ax
        mov ax, [rm_regs + R_FS]
        mov fs, ax
        mov ax, [rm_regs + R_GS]
        mov gs, ax
        mov eax, [rm_regs + R_EAX]
        mov ebx, [rm_regs + R_EBX]
        mov ecx, [rm_regs + R_ECX]
        mov edx, [rm_regs + R_EDX]
        mov esi, [rm_regs + R_ESI]
        mov edi, [rm_regs + R_EDI]
        mov ebp, [rm_regs + R_EBP]
        mov ds, [rm_regs + R_DS]
        call far [cs:rm_vector]         ; the flags pushed above make it an INT
        pushf
        mov [cs:rm_regs + R_EAX], eax
        mov [cs:rm_regs + R_EBX], ebx
        mov [cs:rm_regs + R_ECX], ecx
        mov [cs:rm_regs + R_EDX], edx
        mov [cs:rm_regs + R_ESI], esi
        mov [cs:rm_regs + R_EDI], edi
        mov [cs:rm_regs + R_EBP], ebp
        pop ax
        mov [cs:rm_regs + R_FLAGS], ax
        mov [cs:rm_regs + R_DS], ds
        mov [cs:rm_regs + R_ES], es
        mov [cs:rm_regs + R_FS], fs
        mov [cs:rm_regs + R_GS], gs
        cli
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, rm_stack_top
        jmp to_prot

; The program returned or failed: message (if any), XMS block, errorlevel.
rm_exit:
        sti
        mov dx, [exit_msg]
        test dx, dx
        jz .quiet
        mov ah, 09h
        int 21h
.quiet:
        call xms_release
        call restore_a20
        mov ah, 4Ch
        mov al, [exit_code]
        int 21h

; Back to protected mode, to the caller of call_real.
to_prot:
        cli
        mov bl, 20h
        call pic_master_base
        o32 lidt [cs:pm_idtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp dword SEL_CODE32:pm_back

; ------------------------------------------------ 16-bit protected mode
; to_real: from the stub's 32-bit code (any stack), with rm_continue set.
        bits 32
to_real:
        cli
        jmp SEL_CODE16:.pm16
        bits 16
.pm16:
        mov ax, SEL_DATA16
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        mov sp, rm_stack_top
        mov eax, cr0
        and al, 0FEh
        mov cr0, eax
        db 0EAh                         ; jmp far S:to_real_rm
        dw to_real_rm
far_back_seg:
        dw 0
to_real_rm:
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        mov sp, rm_stack_top
        lidt [rm_idtr]
        mov bl, 08h
        call pic_master_base
        jmp word [rm_continue]

; ------------------------------------------------ 32-bit protected mode
        bits 32

pm_start:
        mov ax, SEL_DATA32
        mov ds, ax
        mov ebx, [stub_base]
        mov edx, [program_top]
        mov ax, SEL_FLATDATA
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        mov esp, edx
        cld
        lea esi, [ebx + program]
        mov edi, PROGRAM_BASE
        mov ecx, program_end - program
        rep movsb
        mov ecx, [PROGRAM_BASE + 12]
        sub ecx, edi
        xor eax, eax
        rep stosb
        mov eax, [PROGRAM_BASE + 4]
        lea ecx, [ebx + pm_thunk]
        add ebx, cmd_tail
        push dword SEL_FLATCODE
        push ecx
        retf

; Runs in selector 08h at its flat address, so it may only use relative
; jumps: calls the entry with EBX = the command tail, then returns to the
; stub's selector.
pm_thunk:
        sti
        sub esp, 12
        push ebx
        call eax
        cli
        add esp, 16
        push dword SEL_CODE32
        push dword pm_program_done
        retf

pm_program_done:
        mov bx, SEL_DATA32
        mov ds, bx
        mov [exit_code], al
        mov word [exit_msg], 0
        mov word [rm_continue], rm_exit
        jmp to_real

; Runs rm_call in real mode and returns here with every register kept.
; Called with interrupts off (from an interrupt gate).
call_real:
        pushad
        push ds
        push es
        push fs
        push gs
        mov ax, SEL_DATA32
        mov ds, ax
        mov [pm_stack], esp
        mov [pm_stack + 4], ss
        mov word [rm_continue], rm_call
        jmp to_real

pm_back:
        mov ax, SEL_DATA32
        mov ds, ax
        lss esp, [pm_stack]
        pop gs
        pop fs
        pop es
        pop ds
        popad
        ret

; Reflected IRQ: the stub pushed the real-mode vector number.
irq_common:
        push ds
        push eax
        mov ax, SEL_DATA32
        mov ds, ax
        mov eax, [esp + 8]
        push ds
        push dword SEL_FLATDATA
        pop ds
        mov eax, [eax * 4]
        pop ds
        mov [rm_vector], eax
        mov byte [rm_with_regs], 0
        call call_real
        pop eax
        pop ds
        add esp, 4
        iretd

; INT 31h. Frame after the pushes: [esp] GS FS ES DS, then PUSHAD
; (EDI ESI EBP ESP EBX EDX ECX EAX), then EIP CS EFLAGS.
F_EDI    equ 16 + 0
F_ESI    equ 16 + 4
F_EBX    equ 16 + 16
F_EDX    equ 16 + 20
F_ECX    equ 16 + 24
F_EAX    equ 16 + 28
F_EFLAGS equ 16 + 32 + 8

int31:
        pushad
        push ds
        push es
        push fs
        push gs
        mov bp, SEL_DATA32
        mov ds, bp
        cmp ax, 0300h
        je .real_int
        cmp ax, 0100h
        je .alloc
        cmp ax, 0101h
        je .free
        cmp ax, 0500h
        je .extended_info
        cmp ax, 0501h
        je .extended_alloc
        mov word [esp + F_EAX], 8001h   ; unsupported function
        jmp .fail

.real_int:
        test cx, cx
        jnz .bad_value
        mov ecx, R_SIZE / 2
.copy_in:
        mov ax, [es:edi + ecx * 2 - 2]
        mov [rm_regs + ecx * 2 - 2], ax
        loop .copy_in
        movzx eax, bl
        push ds
        mov dx, SEL_FLATDATA
        mov ds, dx
        mov eax, [eax * 4]
        pop ds
        mov [rm_vector], eax
        mov eax, [esp + F_EFLAGS]
        and eax, 200h
        mov [rm_if], ax
        mov byte [rm_with_regs], 1
        call call_real
        mov ecx, R_SIZE / 2
.copy_out:
        mov ax, [rm_regs + ecx * 2 - 2]
        mov [es:edi + ecx * 2 - 2], ax
        loop .copy_out
        jmp .ok

.alloc:
        ; top of the live blocks -> first free paragraph
        movzx ecx, byte [pool_count]
        mov ax, [pool_seg]
        jecxz .have_bottom
        mov ax, [pool_start + ecx * 2 - 2]
        add ax, [pool_size + ecx * 2 - 2]
.have_bottom:
        mov dx, [pool_seg]
        add dx, POOL_PARAS
        sub dx, ax                      ; paragraphs left
        cmp ecx, POOL_BLOCKS
        jae .no_memory
        cmp bx, dx
        ja .no_memory
        test bx, bx
        jz .bad_value
        mov [pool_start + ecx * 2], ax
        mov [pool_size + ecx * 2], bx
        mov byte [pool_live + ecx], 1
        inc byte [pool_count]
        mov [esp + F_EAX], ax
        mov word [esp + F_EDX], SEL_FLATDATA
        jmp .ok
.no_memory:
        cmp ecx, POOL_BLOCKS
        jb .room
        xor dx, dx
.room:
        mov word [esp + F_EAX], 0008h
        mov [esp + F_EBX], dx
        jmp .fail

.free:
        movzx ecx, byte [pool_count]
.find:
        jecxz .bad_segment
        cmp [pool_start + ecx * 2 - 2], dx
        jne .next
        cmp byte [pool_live + ecx - 1], 0
        jne .found
.next:
        dec ecx
        jmp .find
.found:
        mov byte [pool_live + ecx - 1], 0
.trim:
        movzx ecx, byte [pool_count]
        jecxz .ok
        cmp byte [pool_live + ecx - 1], 0
        jne .ok
        dec byte [pool_count]
        jmp .trim
.bad_segment:
        mov word [esp + F_EAX], 0009h
        jmp .fail

.bad_value:
        mov word [esp + F_EAX], 8021h
.fail:
        or dword [esp + F_EFLAGS], 1
        jmp .done
.ok:
        and dword [esp + F_EFLAGS], ~1
.done:
        pop gs
        pop fs
        pop es
        pop ds
        popad
        iretd

; Extended memory: placed after the common exit, which keeps the pool's
; short jumps (jecxz) to it in range.
.extended_info:
        mov eax, [memory_end]
        sub eax, [extended_next]
        mov [es:edi], eax
        mov eax, 0FFFFFFFFh
        mov ecx, 11
.info_fill:
        mov [es:edi + ecx * 4], eax
        loop .info_fill
        jmp .ok

.extended_alloc:
        mov eax, ebx
        shl eax, 16
        mov ax, cx                      ; EAX = bytes asked for
        test eax, eax
        jz .bad_value
        add eax, 15
        jc .no_extended
        and eax, 0FFFFFFF0h
        mov edx, [memory_end]
        sub edx, [extended_next]        ; bytes left
        cmp eax, edx
        ja .no_extended
        mov edx, [extended_next]
        add [extended_next], eax
        mov [esp + F_ECX], dx
        mov [esp + F_EDI], dx
        shr edx, 16
        mov [esp + F_EBX], dx
        mov [esp + F_ESI], dx
        jmp .ok
.no_extended:
        mov word [esp + F_EAX], 8013h
        jmp .fail

; Exceptions: the entry pushed an error code (or 0) and the vector.
exc_common:
        mov ax, SEL_DATA32
        mov ds, ax
        mov eax, [esp]
        mov edi, exc_text_number
        mov ecx, 2
        call put_hex
        mov eax, [esp + 8]
        mov edi, exc_text_eip
        mov ecx, 8
        call put_hex
        mov eax, [esp + 4]
        mov edi, exc_text_error
        mov ecx, 8
        call put_hex
        mov byte [exit_code], 255
        mov word [exit_msg], exc_text
        mov word [rm_continue], rm_exit
        jmp to_real

; A software interrupt of a vector that the host does not serve.
unexpected:
        mov ax, SEL_DATA32
        mov ds, ax
        mov byte [exit_code], 255
        mov word [exit_msg], msg_unexpected
        mov word [rm_continue], rm_exit
        jmp to_real

; EAX = value, EDI = end of an ECX-digit field (DS = stub data).
put_hex:
        mov edx, eax
        and edx, 0Fh
        mov dl, [hex_digits + edx]
        mov [edi + ecx - 1], dl
        shr eax, 4
        loop put_hex
        ret

%assign i 0
%rep 32
exc_%[i]:
%if i == 8 || (i >= 10 && i <= 14) || i == 17 || i == 21 || i == 29 || i == 30
%else
        push dword 0
%endif
        push dword i
        jmp exc_common
%assign i i + 1
%endrep

%assign i 0
%rep 16
irq_%[i]:
%if i < 8
        push dword 08h + i
%else
        push dword 70h + i - 8
%endif
        jmp irq_common
%assign i i + 1
%endrep

; ------------------------------------------------------------------ data
        align 4
exc_handlers:
%assign i 0
%rep 32
        dw exc_%[i]
%assign i i + 1
%endrep
irq_handlers:
%assign i 0
%rep 16
        dw irq_%[i]
%assign i i + 1
%endrep

        align 8
gdt:
        dq 0
        dw 0FFFFh, 0                    ; 08h flat code
        db 0, 9Ah, 0CFh, 0
        dw 0FFFFh, 0                    ; 10h flat data
        db 0, 92h, 0CFh, 0
        dw 0FFFFh, 0                    ; 18h stub code, 32-bit
        db 0, 9Ah, 40h, 0
        dw 0FFFFh, 0                    ; 20h stub data, 32-bit
        db 0, 92h, 40h, 0
        dw 0FFFFh, 0                    ; 28h stub code, 16-bit
        db 0, 9Ah, 00h, 0
        dw 0FFFFh, 0                    ; 30h stub data, 16-bit
        db 0, 92h, 00h, 0
gdt_end:

        align 4
gdtr:
        dw gdt_end - gdt - 1
        dd 0
        align 4
pm_idtr:
        dw IDT_GATES * 8 - 1
        dd 0
        align 4
rm_idtr:
        dw 03FFh
        dd 0

        align 4
stub_base:      dd 0
program_top:    dd 0
extended_next:  dd 0                    ; the lowest free byte of extended memory
memory_end:     dd 0                    ; the end of the memory the program may use
rm_vector:      dd 0
pm_stack:       dd 0
                dw 0
xms_entry:      dd 0
psp_seg:        dw 0
pool_seg:       dw 0
rm_continue:    dw 0
rm_if:          dw 0
exit_msg:       dw 0
xms_handle:     dw 0
xms_kb:         dw 0
xms_locked:     db 0
exit_code:      db 0
rm_with_regs:   db 0
a20_switched:   db 0                    ; 0 found on, 1 by port 92h, 2 by the keyboard controller
pool_count:     db 0
        align 4
pool_start:     times POOL_BLOCKS dw 0
pool_size:      times POOL_BLOCKS dw 0
pool_live:      times POOL_BLOCKS db 0
        align 4
rm_regs:        times R_SIZE db 0

hex_digits:     db '0123456789ABCDEF'
exc_text:       db 'DOS host: exception '
exc_text_number: db '00 at EIP '
exc_text_eip:   db '00000000, error code '
exc_text_error: db '00000000', 13, 10, '$'
msg_unexpected: db 'DOS host: interrupt of a vector with no handler', 13, 10, '$'
msg_not386:     db 'DOS host: needs a 386 or later processor', 13, 10, '$'
msg_v86:        db 'DOS host: the processor is in virtual 8086 mode '
                db '(a memory manager or another protected-mode host is active)', 13, 10, '$'
msg_header:     db 'DOS host: the program image is damaged', 13, 10, '$'
msg_memory:     db 'DOS host: not enough extended memory', 13, 10, '$'
msg_xms:        db 'DOS host: the XMS block does not cover the program', 13, 10, '$'
msg_a20:        db 'DOS host: cannot enable the A20 line', 13, 10, '$'

cmd_tail:       times 128 db 0

        align 8
idt:            times IDT_GATES * 8 db 0

        align 16
rm_stack:       times RM_STACK_BYTES db 0
rm_stack_top:

        ; the stub's code and data must stay in its first 64 KB
        times -((rm_stack_top - body_start) > 0FF00h) db 0

        align 16
program:
        incbin PROGRAM
program_end:
