// font_read.cpp - a font source told by its first bytes, gzip data
// decompressed first.
#include "font_read.h"

#include "font_bdf.h"
#include "font_psf.h"

#include <cstring>
#include <zlib.h>

namespace {

bool StartsWith(const std::vector<uint8_t> &data, std::string_view magic) {
    return data.size() >= magic.size() && std::memcmp(data.data(), magic.data(), magic.size()) == 0;
}

// Decompresses gzip data (one member or several one after the other) into
// out, less than limits.source_bytes. Result: empty, or what is wrong.
std::string Gunzip(const std::vector<uint8_t> &in, const FONT_LIMITS &limits,
                   std::vector<uint8_t> &out) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        return "zlib cannot start decompressing";
    }
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = uInt(in.size());
    std::vector<uint8_t> chunk(65536);
    std::string error;
    for (;;) {
        z.next_out = chunk.data();
        z.avail_out = uInt(chunk.size());
        const int r = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        if (out.size() >= limits.source_bytes) {
            error = "decompresses to " + Mebibytes(limits.source_bytes) +
                    " or more, too long for a font";
            break;
        }
        if (r == Z_STREAM_END) {
            // Another member may follow; anything else after the data is
            // not looked at.
            if (z.avail_in >= 2 && z.next_in[0] == 0x1F && z.next_in[1] == 0x8B) {
                inflateReset(&z);
                continue;
            }
            break;
        }
        if (r == Z_BUF_ERROR || (r == Z_OK && z.avail_in == 0 && z.avail_out != 0)) {
            error = "the gzip data ends early (the file is cut short)";
            break;
        }
        if (r != Z_OK) {
            error =
                std::string("the gzip data is damaged (") + (z.msg ? z.msg : "zlib error") + ")";
            break;
        }
    }
    inflateEnd(&z);
    return error;
}
} // namespace

FONT_READ_RESULT ReadFont(const std::vector<uint8_t> &file, FONT_MAP map, const FONT_LIMITS &limits,
                          SOURCE_FONT &font) {
    const std::vector<uint8_t> *data = &file;
    std::vector<uint8_t> unpacked;
    WHERE where{false};
    if (StartsWith(file, "\x1F\x8B")) {
        if (std::string e = Gunzip(file, limits, unpacked); !e.empty()) {
            return {FONT_READ::DAMAGED, true, std::move(e)};
        }
        data = &unpacked;
        where.decompressed = true;
    }
    // A console font's faults start with their offset, a BDF font's with
    // their line.
    std::string e;
    if (StartsWith(*data, "\x36\x04")) {
        e = ReadPsf1(*data, where, map, limits, font);
    } else if (StartsWith(*data, "\x72\xB5\x4A\x86")) {
        e = ReadPsf2(*data, where, map, limits, font);
    } else if (StartsWith(*data, "STARTFONT")) {
        if (map != FONT_MAP::DEFAULT) {
            font.note = "--map applies to console fonts only; BDF glyphs take the code of their "
                        "ENCODING";
        }
        e = ReadBdf(*data, where.decompressed, limits, font);
    } else {
        return {FONT_READ::NOT_A_FONT, where.decompressed,
                "is not a PSF 1, PSF 2 or BDF font (it starts with neither 36 04, 72 B5 4A 86 "
                "nor \"STARTFONT\")"};
    }
    const FONT_READ status = e.empty() ? FONT_READ::OK : FONT_READ::DAMAGED;
    return {status, where.decompressed, std::move(e)};
}
