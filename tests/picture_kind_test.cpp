// Tests of the picture kinds told by signature and by name.
#include "picture_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using K = PICTURE_KIND;

// Two questions are checked on the same bytes: PictureKindOfSignature picks one kind when several
// could match, so its order of tests matters, while PictureHasSignature asks about a single named
// kind.
TEST(PictureKind, SignaturesInTheirOrder) {
    const struct {
        const char *name;
        // Rows with zero bytes that count pass an explicit length, since a string built from a
        // bare literal ends at its first zero: the FLI row would shrink from 6 bytes to 1.
        std::string bytes;
        K kind;
    } cases[] = {
        {"PNG", std::string("\x89PNG\r\n\x1A\n", 8), K::PNG},
        {"PNG cut short", std::string("\x89PNG\r\n\x1A", 7), K::UNKNOWN},
        {"GIF87a", "GIF87a", K::GIF},
        {"GIF89a", "GIF89a", K::GIF},
        {"IFF of any form type", std::string("FORM\0\0\0\4ACBM", 12), K::IFF},
        {"shape table", "1.10\1\0\0\0", K::SHAPES},
        {"other table version", "1.00\1\0\0\0", K::UNKNOWN},
        {"PCX", "\x0A\x05\x01\x08", K::PCX},
        {"FLI", std::string("\x10\0\0\0\x11\xAF", 6), K::FLI},
        {"FLC", std::string("\x10\0\0\0\x12\xAF", 6), K::FLC},
        {"FLC cut inside its magic", std::string("\x10\0\0\0\x12", 5), K::UNKNOWN},
        // One byte of PCX wins over the magic number behind the size.
        {"FLI whose size starts with 0x0A", std::string("\x0A\1\0\0\x11\xAF", 6), K::PCX},
        // A table of 0xAF11 entries is a table, not an animation.
        {"table of 0xAF11 entries", std::string("1.10\x11\xAF\0\0", 8), K::SHAPES},
        {"nothing", "", K::UNKNOWN},
        {"text", "hello", K::UNKNOWN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto *p = reinterpret_cast<const uint8_t *>(c.bytes.data());
        EXPECT_EQ(PictureKindOfSignature(p, c.bytes.size()), c.kind);
        if (c.kind != K::UNKNOWN) {
            EXPECT_TRUE(PictureHasSignature(c.kind, p, c.bytes.size()));
        }
    }
    // These bytes are classed as PCX above because of the leading 0x0A, yet they still carry the
    // FLI magic 0x11 0xAF at offset 4. FLC needs 0x12 there, and UNKNOWN matches nothing.
    const std::string fli("\x0A\1\0\0\x11\xAF", 6);
    EXPECT_TRUE(PictureHasSignature(K::FLI, reinterpret_cast<const uint8_t *>(fli.data()), 6));
    EXPECT_FALSE(PictureHasSignature(K::FLC, reinterpret_cast<const uint8_t *>(fli.data()), 6));
    EXPECT_FALSE(PictureHasSignature(K::UNKNOWN, reinterpret_cast<const uint8_t *>(fli.data()), 6));
}

// Only the end of the whole string counts: "DIR.GIF/A.LBM" is IFF despite the earlier ".GIF",
// ".pcx" needs no stem, and a missing dot or a trailing space gives UNKNOWN.
TEST(PictureKind, NamesByTheirEndingInAnyCase) {
    const struct {
        const char *name;
        K kind;
    } cases[] = {
        {"a.pcx", K::PCX},     {"DIR.GIF/A.LBM", K::IFF}, {"x.Gif", K::GIF},     {"f.FLI", K::FLI},
        {"f.flc", K::FLC},     {"t.shp", K::SHAPES},      {"p.PNG", K::PNG},     {".pcx", K::PCX},
        {"pcx", K::UNKNOWN},   {"a.pcx ", K::UNKNOWN},    {"a.jpg", K::UNKNOWN}, {"", K::UNKNOWN},
        {"a.iff", K::UNKNOWN},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PictureKindOfName(c.name), c.kind) << c.name;
    }
    // UNKNOWN has wording too, not a null pointer.
    EXPECT_STREQ(PictureKindWords(K::IFF), "IFF picture");
    EXPECT_STREQ(PictureKindWords(K::UNKNOWN), "source");
}

} // namespace
