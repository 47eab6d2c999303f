// bootdisk.cpp - writes the boot disk's 1.44 MB floppy image, and reads
// back what the disk's loader sent out through its port.
//
//   bootdisk BOOTDISK.BIN OUT.IMG [--serial] "COMMAND LINE" FILE...
//       the boot code (dos/platform/boot/boot.asm) with its directory
//       filled in, then the files. The command line's first word names the
//       program among the files (".EXE" added when it has no extension);
//       the rest is its command tail. --serial: the loader copies its
//       output to COM1 as well.
//   bootdisk --extract LOG DIR
//       writes the files that the program created into DIR (and removes
//       the ones it deleted), prints its console text and exits with its
//       errorlevel: 125 when the log has no exit, 126 when the loader
//       failed, 127 when the log is damaged or a file cannot be written.
#include "boot_log.h"

#include "byte_order.h"
#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kDiskBytes = 1474560;
constexpr uint32_t kDirectoryBytes = 1024;
constexpr uint32_t kMaxFiles = 32;
constexpr uint32_t kEntriesAt = 0x90;
constexpr uint32_t kEntryBytes = 24;
constexpr uint32_t kTailAt = 0x10;
constexpr uint32_t kMaxTail = 126;
constexpr uint32_t kMaxBootBytes = 32 * 1024;
// What the loader has for the files: from 64 KB up to the usual top of
// conventional memory (639 KB), less 3 KB for a larger BIOS data area. The
// program's own load image and memory come after them.
constexpr uint32_t kFilesRoom = 0x9F000 - 0x10000;

constexpr char kUsage[] =
    "usage: bootdisk BOOTDISK.BIN OUT.IMG [--serial] \"COMMAND LINE\" FILE...\n"
    "       bootdisk --extract LOG DIR\n"
    "Writes a 1.44 MB boot floppy that runs one of the kit's DOS programs\n"
    "without DOS: the boot code, a directory with the command line, and the\n"
    "files (at most 32, 8.3 names). The first word of the command line names\n"
    "the program among the files. --serial copies the output to COM1 too.\n"
    "--extract reads the output that the disk's loader sent to port E9h,\n"
    "writes the files the program created into DIR, prints its console text\n"
    "and exits with its errorlevel (125: no exit seen, 126: the loader\n"
    "failed, 127: a damaged log or a file that cannot be written).\n";

int Fail(const std::string &text) {
    std::fprintf(stderr, "bootdisk: %s\n", text.c_str());
    return 1;
}

std::string BaseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Upper(std::string text) {
    for (char &c : text) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

// A DOS 8.3 name: 1-8 characters, optionally a dot and 1-3 more, none of
// them blanks, dots, slashes or control characters.
bool ShortName(const std::string &name) {
    const size_t dot = name.find('.');
    const size_t stem = dot == std::string::npos ? name.size() : dot;
    const size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
    if (stem < 1 || stem > 8 || (dot != std::string::npos && (extension < 1 || extension > 3))) {
        return false;
    }
    for (size_t i = 0; i < name.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i != dot && (c <= ' ' || c == '.' || c == '/' || c == '\\' || c == ':' || c >= 0x7F)) {
            return false;
        }
    }
    return true;
}

bool ReadInput(const std::string &path, size_t limit, std::vector<uint8_t> &data,
               std::string &error) {
    int err = 0;
    switch (ReadWholeFile(path.c_str(), limit, data, err)) {
    case WHOLE_FILE::OK:
        return true;
    case WHOLE_FILE::TOO_LONG:
        error = path + ": larger than " + std::to_string(limit - 1) + " bytes";
        return false;
    default:
        error = path + ": " + std::strerror(err);
        return false;
    }
}

int MakeImage(int argc, char **argv) {
    const std::string boot_path = argv[1];
    const std::string out_path = argv[2];
    int at = 3;
    bool serial = false;
    if (at < argc && std::strcmp(argv[at], "--serial") == 0) {
        serial = true;
        at++;
    }
    if (at >= argc) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const std::string command = argv[at++];

    std::vector<uint8_t> disk;
    std::string error;
    if (!ReadInput(boot_path, kMaxBootBytes + 1, disk, error)) {
        return Fail(error);
    }
    if (disk.size() < kSector + kDirectoryBytes || disk.size() % kSector != 0 ||
        GetLE16(&disk[510]) != 0xAA55 ||
        std::memcmp(&disk[disk.size() - kDirectoryBytes], "QBD1", 4) != 0) {
        return Fail(boot_path + ": not the boot disk's boot code (BOOTDISK.BIN)");
    }
    const size_t directory_at = disk.size() - kDirectoryBytes;
    uint8_t directory[kDirectoryBytes];
    std::memcpy(directory, &disk[directory_at], kDirectoryBytes);

    // The program's name, and its tail as DOS keeps it: the text after the
    // name, blank included, then CR.
    const size_t start = command.find_first_not_of(' ');
    if (start == std::string::npos) {
        return Fail("the command line is empty");
    }
    const size_t end = command.find(' ', start);
    std::string program = Upper(command.substr(start, end - start));
    if (program.find('.') == std::string::npos) {
        program += ".EXE";
    }
    const std::string tail = end == std::string::npos ? std::string() : command.substr(end);
    if (tail.size() > kMaxTail) {
        return Fail("the command tail is longer than " + std::to_string(kMaxTail) + " characters");
    }
    directory[kTailAt] = uint8_t(tail.size());
    std::memcpy(directory + kTailAt + 1, tail.data(), tail.size());
    directory[kTailAt + 1 + tail.size()] = '\r';

    const int count = argc - at;
    if (count < 1 || uint32_t(count) > kMaxFiles) {
        return Fail("give between 1 and " + std::to_string(kMaxFiles) + " files");
    }
    PutLE16(directory + 4, uint16_t(count));
    PutLE16(directory + 8, serial ? 1 : 0);
    int program_index = -1;
    uint32_t room = 0;
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
        const std::string path = argv[at + i];
        const std::string name = Upper(BaseName(path));
        if (!ShortName(name)) {
            return Fail(path + ": not a DOS 8.3 file name");
        }
        for (const std::string &other : names) {
            if (other == name) {
                return Fail(path + ": a second file named " + name);
            }
        }
        names.push_back(name);
        std::vector<uint8_t> data;
        if (!ReadInput(path, kDiskBytes, data, error)) {
            return Fail(error);
        }
        const uint32_t padded = (uint32_t(data.size()) + kSector - 1) / kSector * kSector;
        room += padded;
        if (disk.size() + padded > kDiskBytes) {
            return Fail(path + ": the files do not fit on a 1.44 MB disk");
        }
        if (room > kFilesRoom) {
            return Fail(path + ": the files do not fit in conventional memory (" +
                        std::to_string(kFilesRoom) + " bytes)");
        }
        uint8_t *entry = directory + kEntriesAt + kEntryBytes * uint32_t(i);
        std::memcpy(entry, name.data(), name.size());
        PutLE32(entry + 12, uint32_t(disk.size() / kSector));
        PutLE32(entry + 16, uint32_t(data.size()));
        if (name == program) {
            program_index = i;
        }
        data.resize(padded, 0);
        disk.insert(disk.end(), data.begin(), data.end());
    }
    if (program_index < 0) {
        return Fail("the program " + program + " is not among the files");
    }
    PutLE16(directory + 6, uint16_t(program_index));
    std::memcpy(&disk[directory_at], directory, kDirectoryBytes);
    disk.resize(kDiskBytes, 0);

    FILE *out = std::fopen(out_path.c_str(), "wb");
    if (out == nullptr) {
        return Fail(out_path + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(disk.data(), 1, disk.size(), out) == disk.size();
    if (std::fclose(out) != 0 || !written) {
        return Fail(out_path + ": cannot write");
    }
    return 0;
}

constexpr int kNoExit = 125;
constexpr int kLoaderFailed = 126;
constexpr int kDamaged = 127;

int Extract(const std::string &log_path, const std::string &dir) {
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadInput(log_path, size_t(INT32_MAX), data, error)) {
        Fail(error);
        return kDamaged;
    }
    BOOT_LOG log;
    if (!ReadBootLog(data.data(), data.size(), &log, &error)) {
        Fail(log_path + ": " + error);
        return kDamaged;
    }
    std::fputs(log.console.c_str(), stdout);
    std::fflush(stdout);
    for (const BOOT_LOG_FILE &file : log.files) {
        const std::string path = dir + "/" + file.name;
        if (file.deleted) {
            std::remove(path.c_str());
            continue;
        }
        FILE *out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            Fail(path + ": " + std::strerror(errno));
            return kDamaged;
        }
        const bool written =
            file.bytes.empty() ||
            std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) == file.bytes.size();
        if (std::fclose(out) != 0 || !written) {
            Fail(path + ": cannot write");
            return kDamaged;
        }
    }
    switch (log.end) {
    case BOOT_LOG_END::EXIT:
        return log.errorlevel;
    case BOOT_LOG_END::FAIL:
        Fail(log_path + ": the boot loader failed: " + log.reason);
        return kLoaderFailed;
    default:
        Fail(log_path + ": the program did not exit");
        return kNoExit;
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--extract") == 0) {
        return Extract(argv[2], argv[3]);
    }
    if (argc >= 4 && argv[1][0] != '-') {
        return MakeImage(argc, argv);
    }
    std::fputs(kUsage, stderr);
    return 1;
}
