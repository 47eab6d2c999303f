#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rastest.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::abort();
    }
    path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

Bytes ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const Bytes &data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

void WriteText(const std::string &path, const std::string &text) {
    WriteFile(path, Bytes(text.begin(), text.end()));
}

bool FileExists(const std::string &path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

RunResult Run(const std::vector<std::string> &argv, const std::string &cwd) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {-1, ""};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        std::vector<char *> args;
        for (const std::string &a : argv) {
            args.push_back(const_cast<char *>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    RunResult result{-1, ""};
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        result.out.append(buf, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    }
    return result;
}

bool Shell(const std::string &command) {
    return std::system(command.c_str()) == 0;
}

Bytes MakePcx(int32_t width, int32_t height, const uint8_t *pixels, const uint8_t *palette768,
              int32_t bytes_per_line, uint16_t min_x, uint16_t min_y) {
    if (bytes_per_line == 0) {
        bytes_per_line = (width + 1) & ~1;
    }
    Bytes out(128, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    out[0] = 10; // manufacturer
    out[1] = 5;  // version
    out[2] = 1;  // run-length encoded
    out[3] = 8;  // bits per pixel
    put16(4, min_x);
    put16(6, min_y);
    put16(8, uint16_t(min_x + width - 1));
    put16(10, uint16_t(min_y + height - 1));
    put16(12, 72);
    put16(14, 72);
    out[65] = 1; // planes
    put16(66, uint32_t(bytes_per_line));
    put16(68, 1);
    Bytes line(size_t(bytes_per_line), 0);
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < bytes_per_line; x++) {
            line[size_t(x)] = x < width ? pixels[size_t(y) * size_t(width) + size_t(x)] : 0;
        }
        for (int32_t x = 0; x < bytes_per_line;) {
            uint8_t v = line[size_t(x)];
            int32_t n = 1;
            while (x + n < bytes_per_line && n < 63 && line[size_t(x + n)] == v) {
                n++;
            }
            if (n > 1 || v >= 0xC0) {
                out.push_back(uint8_t(0xC0 | n));
            }
            out.push_back(v);
            x += n;
        }
    }
    out.push_back(12);
    out.insert(out.end(), palette768, palette768 + 768);
    return out;
}
