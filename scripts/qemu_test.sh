#!/usr/bin/env bash
# qemu_test.sh - runs the kit's DOS programs in QEMU from the boot disk (no
# DOS: dos/platform/boot) and compares them with the simulated adapter:
# RD08 on QEMU's Cirrus CL-GD5446 (-vga cirrus, with its own video BIOS),
# RD01-RD04 on its standard VGA with SeaBIOS's VESA BIOS (-vga std), the
# probe on both, HWTEST and a missing module. The checks are the ones
# scripts/boot_test.sh runs for Bochs too; its head says what each is.
#
# Exit status: 0 when every check passed, 1 otherwise.
exec "$(dirname "$0")/boot_test.sh" qemu
