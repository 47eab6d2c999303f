# setup.sh - sourced by the other scripts: installs the Debian packages that
# a step needs, when they are missing, so that every script works on a fresh
# machine. Root runs apt-get directly, anyone else through sudo.

need_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What every build needs (libpng for the shape table viewer SHPVIEW, zlib
# for the font converter FONTCUT, the console fonts that it turns into the
# default fonts, and giflib and SDL2 for the demo's animation and window).
BUILD_PACKAGES=(cmake ninja-build g++ make libpng-dev zlib1g-dev console-setup-linux libgif-dev libsdl2-dev)
# What the test suite needs besides: GoogleTest, the third-party encoders
# that write its fixtures, and ffmpeg, whose FLIC decoder checks the
# animation decoder; pkg-config, through which the install test builds a
# program against the installed kit.
TEST_PACKAGES=(googletest libgtest-dev netpbm imagemagick giflib-tools ffmpeg pkg-config)
# The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# The benchmarks: Google Benchmark, the peer libraries and the tools that
# make and time the inputs.
BENCH_PACKAGES=(libbenchmark-dev liballegro4-dev libsdl2-dev pkg-config netpbm hyperfine libgif-dev libavcodec-dev libavformat-dev libavutil-dev)
# The DOS build and its test: clang and lld for i386 with the compiler's
# i386 builtins, the LLVM binary tools, the 32-bit C++ library headers,
# nasm for the start-up stub and DOSBox to run the programs.
DOS_PACKAGES=(clang lld llvm libclang-rt-dev lib32stdc++-12-dev nasm dosbox)
# The DOS programs booted without DOS in Bochs: the emulator with its SDL
# display (run on SDL's dummy video driver), its BIOS and the VGA BIOSes of
# its adapters (the Cirrus one and the LGPL one with VBE), nasm for the
# boot sectors.
BOCHS_PACKAGES=(bochs bochs-sdl bochsbios vgabios nasm)
# The boot disk's runs in QEMU (its Cirrus and standard VGA adapters with
# their video BIOSes) and the screenshot of its screen.
QEMU_PACKAGES=(qemu-system-x86 imagemagick)
# Screenshots of DOSBox's screen: a virtual X display for its window, a
# search for the window, and ImageMagick to grab it.
SCREENSHOT_PACKAGES=(xvfb xdotool imagemagick)

# The 32-bit builds (i386 code, the word size of the kit on DOS): GCC's
# 32-bit support, which Clang uses too, and the i386 builds of the libraries
# that the kit and its suite link, through Debian's multiarch.
I386_PACKAGES=(g++-multilib libpng-dev:i386 zlib1g-dev:i386 libgtest-dev:i386 libgif-dev:i386
    libsdl2-dev:i386)
# The 32-bit benchmarks. Allegro 4 is not among them: its i386 development
# package cannot be installed beside the amd64 one (installing it removes
# liballegro4-dev), so the 32-bit benchmarks run without the Allegro rows.
I386_BENCH_PACKAGES=(libbenchmark-dev:i386 libavcodec-dev:i386 libavformat-dev:i386
    libavutil-dev:i386)

# Like need_packages, for packages of another architecture: the architecture
# is added to dpkg when missing, and a package whose installation would
# remove one that is installed is not installed (it is named on standard
# error, with what it would remove).
need_foreign_packages() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    local p arch
    for p in "$@"; do
        arch=${p##*:}
        [ "$arch" = "$p" ] && continue
        if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
            echo "Adding the $arch architecture"
            $sudo dpkg --add-architecture "$arch"
        fi
    done
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    $sudo apt-get update -qq
    local safe=() removed
    for p in "${missing[@]}"; do
        removed=$(apt-get install -s -qq --no-install-recommends "$p" 2>/dev/null | sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ')
        if [ -n "$removed" ]; then
            echo "Not installing $p: it would remove ${removed% }" >&2
        else
            safe+=("$p")
        fi
    done
    [ ${#safe[@]} -eq 0 ] && return 0
    echo "Installing: ${safe[*]}"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${safe[@]}" >/dev/null
}

# How many jobs the builds and fuzzers run at once: JOBS from the
# environment, else one per core.
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
