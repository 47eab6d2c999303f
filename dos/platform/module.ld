/* module.ld - link script of a driver or probe module for DOS. The module
   is one object linked at 0x10000; modtool turns it into an LX file whose
   fix-ups let the program's loader place it anywhere. The image head - the
   object module_image, which starts with the slot table - comes first, so
   that the slot table is at offset 0 and the version tag at 0x400; the
   module's code, constants, data and bss follow. Compile with
   -fdata-sections so that module_image is a section of its own. */
ENTRY(module_image)

SECTIONS
{
    . = 0x10000;
    .image : {
        KEEP(*(.data.module_image))
    }
    .text : ALIGN(16) {
        *(.text .text.*)
    }
    .rodata : ALIGN(16) {
        *(.rodata .rodata.*)
    }
    .data : ALIGN(16) {
        *(.data .data.*)
    }
    .init_array : {
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
    }
    .bss (NOLOAD) : ALIGN(16) {
        *(.bss .bss.* COMMON)
    }
    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .dtors)
    }
}
