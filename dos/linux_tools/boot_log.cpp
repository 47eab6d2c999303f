// boot_log.cpp - reading the boot disk's port output (boot_log.h).
#include "boot_log.h"

#include <cstring>

namespace {

// Lines that begin with these five characters, the closing blank included, are the loader's
// markers; other lines are console text or, between a WRITE and its END, hexadecimal data.
constexpr char kMarker[] = "@@QB ";
constexpr size_t kMarkerLength = sizeof kMarker - 1;

// The lines of the log, one at a time.
struct LINES {
    const uint8_t *data;
    size_t size;
    size_t at;
    // Number of the line last returned, counted from 1, which AtLine puts into the reasons.
    uint32_t number;
};

// A last line without a newline still counts as a line. One trailing CR is dropped, so that the
// exact comparison with "@@QB END" also holds for CR LF logs.
bool NextLine(LINES &lines, std::string &line) {
    if (lines.at >= lines.size) {
        return false;
    }
    const uint8_t *start = lines.data + lines.at;
    const void *end = std::memchr(start, '\n', lines.size - lines.at);
    const size_t length =
        end != nullptr ? size_t(static_cast<const uint8_t *>(end) - start) : lines.size - lines.at;
    line.assign(reinterpret_cast<const char *>(start), length);
    lines.at += length + (end != nullptr ? 1 : 0);
    lines.number++;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

// The words of a marker line after "@@QB ".
std::vector<std::string> Words(const std::string &line) {
    // The line must already have matched kMarker, since the scan starts behind it. Runs of blanks
    // separate words and never yield an empty one.
    std::vector<std::string> words;
    size_t i = kMarkerLength;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') {
            i++;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') {
            i++;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// A decimal number of at most 10 digits below the limit.
bool Number(const std::string &word, uint64_t limit, uint64_t *value) {
    // Ten digits cannot overflow 64 bits, so the limit needs testing only once, at the end. The
    // limit itself is accepted, and *value stays untouched on failure.
    if (word.empty() || word.size() > 10) {
        return false;
    }
    uint64_t v = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > limit) {
        return false;
    }
    *value = v;
    return true;
}

// Lower-case digits give -1 too, so they are refused.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The pointer leads into log.files and holds only until the next push_back there.
BOOT_LOG_FILE *FindFile(BOOT_LOG &log, const std::string &name) {
    for (BOOT_LOG_FILE &file : log.files) {
        if (file.name == name) {
            return &file;
        }
    }
    return nullptr;
}

std::string AtLine(const LINES &lines, const char *what) {
    return "line " + std::to_string(lines.number) + ": " + what;
}

// The hexadecimal lines of a WRITE frame up to its END, into bytes.
bool ReadFrame(LINES &lines, uint64_t count, std::vector<uint8_t> &bytes, std::string *reason) {
    std::string line;
    bytes.clear();
    while (NextLine(lines, line)) {
        if (line.compare(0, kMarkerLength, kMarker) == 0) {
            if (line != "@@QB END") {
                *reason = AtLine(lines, "a frame not ended by @@QB END");
                return false;
            }
            if (bytes.size() != count) {
                *reason = AtLine(lines, "the frame holds another number of bytes than announced");
                return false;
            }
            return true;
        }
        // Checked before decoding, so bytes never grows past count: with 3 announced and 2 held, a
        // line of four digits is refused because 2 + 2 > 3.
        if (line.size() % 2 != 0 || bytes.size() + line.size() / 2 > count) {
            *reason = AtLine(lines, "a hexadecimal line of the wrong length");
            return false;
        }
        for (size_t i = 0; i < line.size(); i += 2) {
            const int high = HexDigit(line[i]);
            const int low = HexDigit(line[i + 1]);
            if (high < 0 || low < 0) {
                *reason = AtLine(lines, "not a hexadecimal digit");
                return false;
            }
            bytes.push_back(uint8_t(high * 16 + low));
        }
    }
    *reason = AtLine(lines, "the log ends inside a frame");
    return false;
}

} // namespace

bool ReadBootLog(const uint8_t *data, size_t size, BOOT_LOG *log, std::string *reason) {
    *log = BOOT_LOG{{}, {}, BOOT_LOG_END::NONE, 0, {}};
    LINES lines{data, size, 0, 0};
    std::string line;
    std::vector<uint8_t> frame;
    // EXIT or FAIL sets log->end, which ends the loop and leaves any later text unread.
    while (log->end == BOOT_LOG_END::NONE && NextLine(lines, line)) {
        if (line.compare(0, kMarkerLength, kMarker) != 0) {
            log->console += line;
            log->console += '\n';
            continue;
        }
        const std::vector<std::string> words = Words(line);
        const std::string kind = words.empty() ? std::string() : words[0];
        uint64_t offset = 0, count = 0, level = 0;
        if (kind == "START" && words.size() == 1) {
            continue;
        }
        if ((kind == "CREATE" || kind == "DELETE") && words.size() == 2) {
            // Either way the file is empty now; a deleted one is removed.
            const bool deleted = kind == "DELETE";
            // A known file keeps its place in the list. A deleted one stays as a flagged entry, so
            // that the caller can remove it from its directory.
            BOOT_LOG_FILE *file = FindFile(*log, words[1]);
            if (file == nullptr) {
                log->files.push_back(BOOT_LOG_FILE{words[1], {}, deleted});
            } else {
                file->bytes.clear();
                file->deleted = deleted;
            }
            continue;
        }
        // The order of the tests matters: offset is known to be within the maximum before it is
        // subtracted. An offset of 67108800 leaves room for a count of 64.
        if (kind == "WRITE" && words.size() == 4 &&
            Number(words[2], kBootLogMaxFileBytes, &offset) &&
            Number(words[3], kBootLogMaxFileBytes - offset, &count)) {
            BOOT_LOG_FILE *file = FindFile(*log, words[1]);
            if (file == nullptr || file->deleted) {
                *reason = AtLine(lines, "a write to a file that was not created");
                return false;
            }
            if (!ReadFrame(lines, count, frame, reason)) {
                return false;
            }
            // Writes only ever lengthen the file. With 10 bytes held, 3 bytes at offset 4 leave
            // the length at 10, while 3 at offset 12 make it 15, with bytes 10 and 11 zero.
            if (file->bytes.size() < offset + count) {
                file->bytes.resize(offset + count, 0);
            }
            // An empty vector's data() may be null, which memcpy must not be given even for a
            // length of 0.
            if (!frame.empty()) {
                std::memcpy(file->bytes.data() + offset, frame.data(), frame.size());
            }
            continue;
        }
        // A level above 255 fails here and ends up refused as an unknown marker.
        if (kind == "EXIT" && words.size() == 2 && Number(words[1], 255, &level)) {
            log->end = BOOT_LOG_END::EXIT;
            log->errorlevel = int32_t(level);
            continue;
        }
        if (kind == "FAIL") {
            log->end = BOOT_LOG_END::FAIL;
            // The reason is cut from the line itself rather than joined from words, which keeps
            // its inner blanks.
            constexpr size_t kReasonAt = kMarkerLength + 5; // after "FAIL "
            log->reason = line.size() > kReasonAt ? line.substr(kReasonAt) : std::string();
            continue;
        }
        *reason = AtLine(lines, "not a marker of the boot loader");
        return false;
    }
    // A log that stops without EXIT or FAIL still succeeds; end stays NONE for the caller to
    // judge.
    return true;
}
