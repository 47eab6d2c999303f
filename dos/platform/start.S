// start.S - start file of a protected-mode program run by the kit's DOS
// stub: the 16-byte program header that the stub reads, and the entry the
// stub calls. The entry hands the command tail to the runtime's
// dos_runtime_entry (libc/entry.cpp), which starts the heap and the clock,
// runs the constructors and then int32_t dos_main(const char
// *command_tail); its result's low byte becomes the errorlevel.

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
        andl $-16, %esp
        subl $12, %esp
        pushl 8(%ebp)
        call dos_runtime_entry
        leave
        ret
        .size qpm_entry, . - qpm_entry

        .section .note.GNU-stack, "", @progbits
