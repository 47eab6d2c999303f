/* program.ld - link script of a protected-mode program run by the kit's DOS
   stub. The program is a flat binary linked at 0x110000 (just above the
   high memory area, so that the first megabyte and the HMA stay DOS's). Its
   first 16 bytes are the header the stub reads:
     +0  "QPM1"
     +4  entry address, int32_t entry(const char *command_tail), cdecl
     +8  end of the loaded bytes (the stub copies 0x110000 up to here)
     +12 end of the bss (the stub zeroes from the loaded end up to here)
   all absolute and little-endian. The start file puts the header in the
   section .qpm_header. Constructors in .init_array are run by the start
   file between __init_array_start and __init_array_end. */
ENTRY(qpm_entry)

SECTIONS
{
    . = 0x110000;
    /* A section of its own, not executable: the header's addresses are
       data, which the 486 check must not read as instructions. */
    .qpm_header : {
        KEEP(*(.qpm_header))
    }
    .text : {
        *(.text .text.*)
    }
    .rodata : ALIGN(16) {
        *(.rodata .rodata.*)
    }
    .init_array : ALIGN(4) {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : ALIGN(16) {
        *(.data .data.*)
    }
    . = ALIGN(16);
    __qpm_load_end = .;
    .bss (NOLOAD) : ALIGN(16) {
        *(.bss .bss.* COMMON)
    }
    . = ALIGN(16);
    __qpm_bss_end = .;
    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .dtors)
    }
}
