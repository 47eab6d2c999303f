// start.S - start file of a protected-mode program run by the kit's DOS
// stub: the 16-byte program header that the stub reads, and the entry the
// stub calls. The entry runs the program's constructors (if any) and then
// int32_t dos_main(const char *command_tail), whose result's low byte
// becomes the errorlevel.

        .section .qpm_header, "a"
        .ascii "QPM1"
        .long qpm_entry
        .long __qpm_load_end
        .long __qpm_bss_end

        .text
        .globl qpm_entry
        .type qpm_entry, @function
qpm_entry:
        pushl %ebp
        movl %esp, %ebp
        pushl %ebx
        andl $-16, %esp
        movl $__init_array_start, %ebx
1:      cmpl $__init_array_end, %ebx
        jae 2f
        call *(%ebx)
        addl $4, %ebx
        jmp 1b
2:      subl $12, %esp
        pushl 8(%ebp)
        call dos_main
        movl -4(%ebp), %ebx
        leave
        ret
        .size qpm_entry, . - qpm_entry

        .section .note.GNU-stack, "", @progbits
