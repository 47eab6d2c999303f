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

JOBS=$(nproc 2>/dev/null || echo 2)
