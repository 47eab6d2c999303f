// test_support.h - helpers shared by the tests: files, processes, pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes out of scope.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

Bytes ReadFile(const std::string &path);
void WriteFile(const std::string &path, const Bytes &data);
void WriteText(const std::string &path, const std::string &text);
bool FileExists(const std::string &path);

// Runs argv[0] with the arguments, in directory cwd (empty: the current one),
// standard input from /dev/null. Captures standard output; standard error is
// left alone. Returns the exit code, or -1 when the program did not exit.
struct RunResult {
    int exit_code;
    std::string out;
};
RunResult Run(const std::vector<std::string> &argv, const std::string &cwd = "");

// Runs a shell command line; true when it exits with 0.
bool Shell(const std::string &command);

// The xorshift32 generator of the benchmark workloads.
inline uint32_t XorShift32(uint32_t &x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// A PCX file of one 8-bit plane, run-length encoded the way common encoders
// do it, with the 256-colour palette (8-bit values) appended. Lines are
// bytes_per_line long (0: the width rounded up to even), padded with 0.
Bytes MakePcx(int32_t width, int32_t height, const uint8_t *pixels, const uint8_t *palette768,
              int32_t bytes_per_line = 0, uint16_t min_x = 0, uint16_t min_y = 0);
