// CELCUT end to end: the program is run on response files and PCX fixtures,
// and its output file, standard output and exit code are checked.
#include "byte_order.h"
#include "compile.h"
#include "flic_writer.h"
#include "raster.h"
#include "test_support.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define CELCUT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CELCUT_TEST_ASAN 1
#endif
#endif

namespace {

const std::string kCelcut = CELCUT_PATH;
const std::string kBanner = "CELCUT V1.20\n\n";

const char *const kMessages[] = {
    "Error: Input file must be in .LBM, .PCX, .GIF, or .SHP format",
    "Error: Insufficient memory available",
    "Error: Could not open input file",
    "Error: Could not open output file",
    "Error: Could not write to output file",
    "Error: Shape number does not exist in shape file",
    "Error: Could not read response file",
    "Error: Could not open palette file",
    "Error: Coordinate must lie within source image",
    "Error: Invalid directive in response file",
    "Error: Transparent color must be given for PCX|FLI|FLC or SHP files",
    "Error: Bad frame in .FLI or .FLC",
    "Error: Frame number out of range or not specified in .FLI or .FLC",
    "Error: Input file is damaged or of an unsupported kind",
};

struct Picture {
    int32_t width;
    int32_t height;
    Bytes pixels;
};

// A picture on colour 0 with textured blocks, a diagonal, a band of colour
// 7 and a patch of noise that holds every colour.
Picture TestPicture(int32_t width = 40, int32_t height = 30) {
    Picture p{width, height, Bytes(size_t(width) * size_t(height), 0)};
    uint32_t seed = 12345;
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            uint8_t v = 0;
            if (x >= 4 && x < 18 && y >= 5 && y < 12) {
                v = uint8_t(3 + (x + y) % 3);
            }
            if (x >= 22 && y >= 14) {
                v = uint8_t(XorShift32(seed));
            }
            if (y == 20 && x < 15) {
                v = 7;
            }
            if (x == y) {
                v = 9;
            }
            p.pixels[size_t(y) * size_t(width) + size_t(x)] = v;
        }
    }
    return p;
}

// A 16 x 16 picture that holds every colour once.
Picture AllColours() {
    Picture p{16, 16, Bytes(256)};
    for (size_t i = 0; i < 256; i++) {
        p.pixels[i] = uint8_t(i * 7 + 3);
    }
    return p;
}

Bytes TestPalette() {
    Bytes pal(768);
    for (size_t i = 0; i < pal.size(); i++) {
        pal[i] = uint8_t(i * 7);
    }
    return pal;
}

Bytes PcxOf(const Picture &p, const Bytes &palette = TestPalette()) {
    return MakePcx(p.width, p.height, p.pixels.data(), palette.data());
}

// A palette unlike TestPalette in every entry, also after the decoder has
// reduced it to 6 bits.
Bytes OtherPalette() {
    Bytes pal(768);
    for (size_t i = 0; i < pal.size(); i++) {
        pal[i] = uint8_t(255 - (i * 7) % 256);
    }
    return pal;
}

// The shape that RAS_shape_scan makes of a rectangle of the picture.
Bytes ShapeOf(const Picture &p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t tc,
              int32_t hx = 0, int32_t hy = 0) {
    Bytes px = p.pixels;
    RAS_WINDOW w{px.data(), p.width - 1, p.height - 1, nullptr, nullptr};
    return ScanShape(RAS_PANE{&w, x0, y0, x1, y1}, tc, hx, hy);
}

// The table file a run must write when it records no colours: the shapes
// stored in order, entry i naming shapes[entries[i]].
Bytes TableOf(const std::vector<Bytes> &shapes, const std::vector<int> &entries) {
    std::vector<std::pair<int, int>> pairs;
    for (int e : entries) {
        pairs.push_back({e, -1});
    }
    return ShapeTable(shapes, pairs);
}

// The colour-record items of the given colours, 4 bytes each: the index and
// the 6-bit red, green and blue that the PCX decoder makes of the 8-bit
// palette.
Bytes ItemsOf(const Bytes &palette8, const std::vector<uint8_t> &colours) {
    Bytes items;
    for (uint8_t c : colours) {
        items.insert(items.end(),
                     {c, uint8_t(palette8[3 * c] >> 2), uint8_t(palette8[3 * c + 1] >> 2),
                      uint8_t(palette8[3 * c + 2] >> 2)});
    }
    return items;
}

// Appends to items the colours that a group gathers from a rectangle: rows
// top to bottom, each right to left, every colour at its first appearance
// in the group, the transparent colour compared whole.
void Gather(Bytes &items, const Picture &p, const Bytes &palette8, int32_t x0, int32_t y0,
            int32_t x1, int32_t y1, int32_t tc) {
    for (int32_t y = y0; y <= y1; y++) {
        for (int32_t x = x1; x >= x0; x--) {
            const uint8_t c = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
            bool known = int32_t(c) == tc;
            for (size_t i = 0; i < items.size() && !known; i += 4) {
                known = items[i] == c;
            }
            if (!known) {
                const Bytes item = ItemsOf(palette8, {c});
                items.insert(items.end(), item.begin(), item.end());
            }
        }
    }
}

std::string Progress(uint32_t next, uint32_t total, const std::string &rsp = "in.rsp") {
    return "Compiling shape " + std::to_string(next) + " of " + std::to_string(total) +
           " shape(s) referenced in '" + rsp + "'       \r";
}

std::string Finished(uint32_t shapes, uint32_t entries, const std::string &out = "out.shp") {
    return "Finished: " + std::to_string(shapes) + " shape(s) written to " +
           std::to_string(entries) + " entry(s) in '" + out + "'          \n";
}

// Runs CELCUT on in.rsp in dir; its standard error is captured and dropped.
RunResult Celcut(const TempDir &dir, const std::string &rsp_text) {
    WriteText(dir / "in.rsp", rsp_text);
    RunOutput r = RunCapturingStderr({kCelcut, "in.rsp", "out.shp"}, dir.path);
    return {r.exit_code, r.out};
}

std::vector<std::string> ListDir(const std::string &path) {
    std::vector<std::string> names;
    if (DIR *d = opendir(path.c_str())) {
        while (const dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") {
                names.push_back(n);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Celcut, CompilesEntriesSharingRepeatedRequests) {
    TempDir dir;
    const Picture pic = TestPicture();
    WriteFile(dir / "pic.pcx", PcxOf(pic));
    const std::string rsp = "// a comment line\r\n"
                            "sf=pic.pcx; tl=2,3; br=20,15; tc=0\r\n"
                            "SF=PIC.pcx; tl=5,5; br=39,29; tc=0; hs=-4,7\n"
                            "\n"
                            "sf=pic.pcx; tl=2,3; br=20,15; tc=0   // again: shares shape 0\n"
                            "sf=pic.pcx; tc=7\n"
                            "sf=Pic.PCX\n"
                            "sf=pic.pcx; tc=7\n"
                            "sf=pic.pcx; tl=0,0; br=39,29; tc=7\n"
                            "sf=pic.pcx; tl=39,29; br=39,29; tc=0";
    RunResult r = Celcut(dir, rsp);
    ASSERT_EQ(r.exit_code, 0) << r.out;

    // Lines without corners stand for the whole picture; a line without a
    // transparent colour on the picture in hand cuts with the one before
    // it; the second "tc=7" line is cut again because the first one's
    // corners were completed before the comparison, and the line that
    // gives those corners is a duplicate of the first one.
    const Bytes whole7 = ShapeOf(pic, 0, 0, 39, 29, 7);
    const std::vector<Bytes> shapes = {
        ShapeOf(pic, 2, 3, 20, 15, 0),
        ShapeOf(pic, 5, 5, 39, 29, 0, -4, 7),
        whole7,
        whole7,
        whole7,
        ShapeOf(pic, 39, 29, 39, 29, 0),
    };
    EXPECT_EQ(ReadFile(dir / "out.shp"), TableOf(shapes, {0, 1, 0, 2, 3, 4, 2, 5}));

    std::string expected = kBanner;
    for (uint32_t next : {1, 1, 2, 3, 3, 4, 5, 6, 7, 8}) {
        expected += Progress(next, 8);
    }
    expected += Finished(6, 8);
    EXPECT_EQ(r.out, expected);

    EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"in.rsp", "out.shp", "pic.pcx"}));
    struct stat st;
    ASSERT_EQ(stat((dir / "out.shp").c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(Celcut, ResponseFileWithoutEntriesWritesAnEmptyTable) {
    const struct {
        const char *rsp;
        uint32_t lines;
    } cases[] = {
        {"", 0},
        {"// sf=pic.pcx\n\ntl=0,0; br=5,5\nsource_filename=pic.pcx; tc=0\n", 4},
        {"sf=pic.pcx; fn=3,2; tc=0\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rsp);
        TempDir dir;
        WriteFile(dir / "pic.pcx", PcxOf(TestPicture()));
        RunResult r = Celcut(dir, c.rsp);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(ReadFile(dir / "out.shp"), TableOf({}, {}));
        std::string expected = kBanner;
        for (uint32_t i = 0; i < c.lines; i++) {
            expected += Progress(1, 0);
        }
        EXPECT_EQ(r.out, expected + Finished(0, 0));
    }
}

TEST(Celcut, OverwritesAnEarlierOutputOnSuccess) {
    TempDir dir;
    const Picture pic = TestPicture();
    WriteFile(dir / "pic.pcx", PcxOf(pic));
    WriteText(dir / "out.shp", "an earlier, longer file that is replaced whole by the new table");
    ASSERT_EQ(Celcut(dir, "sf=pic.pcx; tl=1,1; br=3,3; tc=0").exit_code, 0);
    EXPECT_EQ(ReadFile(dir / "out.shp"), TableOf({ShapeOf(pic, 1, 1, 3, 3, 0)}, {0}));
}

TEST(Celcut, PicturesWiderThan32767Pixels) {
    TempDir dir;
    Picture pic{33000, 2, Bytes(66000, 0)};
    for (int32_t x = 32980; x < 33000; x++) {
        pic.pixels[size_t(x)] = uint8_t(x);
    }
    WriteFile(dir / "wide.pcx", PcxOf(pic));
    RunResult r = Celcut(dir, "sf=wide.pcx; tl=32970,0; br=32999,1; tc=0; hs=30,2");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadFile(dir / "out.shp"),
              TableOf({ShapeOf(pic, 32970, 0, 32999, 1, 0, 30, 2)}, {0}));
}

TEST(Celcut, SourceNamesMatchWithoutRegardToCase) {
    TempDir dir;
    const Picture small = TestPicture(8, 8), large = TestPicture(12, 10);
    Shell("mkdir " + dir / "Sub");
    WriteFile(dir / "Sub/Art.PCX", PcxOf(small));
    WriteFile(dir / "a.pcx", PcxOf(large));
    WriteFile(dir / "A.PCX", PcxOf(small));

    const struct {
        const char *rsp;
        const Picture *picture; // null: the source is not found
    } cases[] = {
        {"sf=sub/art.pcx; tc=0", nullptr}, // only the last component is matched
        {"sf=Sub/ART.pcx; tc=0", &small},  {"sf=a.pcx; tc=0", &large}, // the name as written exists
        {"sf=A.PCX; tc=0", &small},                                    // likewise
        {"sf=a.Pcx; tc=0", &small}, // neither exists: the lowest match, "A.PCX"
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rsp);
        RunResult r = Celcut(dir, c.rsp);
        if (!c.picture) {
            EXPECT_EQ(r.exit_code, 3);
            EXPECT_FALSE(FileExists(dir / "out.shp"));
            continue;
        }
        ASSERT_EQ(r.exit_code, 0) << r.out;
        const Picture &p = *c.picture;
        EXPECT_EQ(ReadFile(dir / "out.shp"),
                  TableOf({ShapeOf(p, 0, 0, p.width - 1, p.height - 1, 0)}, {0}));
    }
}

TEST(Celcut, UsageHelpAndVersion) {
    const std::string usage =
        "Usage: CELCUT rspfile outfile\n"
        "\n"
        "where: rspfile = response file\n"
        "       outfile = Quadrel standard binary shape table file\n"
        "\n"
        "Response file directives (* = optional):\n"
        "   source_file=xxx ........ .PCX|LBM|GIF|FLI|FLC or .SHP file ('sf')\n"
        " * shape_number=n ......... Shape # in .SHP source image      ('sn')\n"
        " * frame_number=f,l ........Frame # range in .FLI or .FLC     ('fn')\n"
        "   top_left=x,y ........... Upper-left corner of image area   ('tl')\n"
        "   bottom_right=x,y ....... Bottom-right corner of image area ('br')\n"
        " * hot_spot=x,y ........... Logical 'handle' for shape        ('hs')\n"
        " * transparent_color=n .... Transparent color for shape       ('tc')\n"
        " * save_colors ............ If present, record shape's colors ('sc')\n"
        " * // ..................... Begins comment\n"
        "\n"
        "Sample response file:\n"
        "       sf=frotz.pcx;  tl=0,0; br=20,20; tc=255;   hs=10,10\n"
        "       sf=ozmoo.gif;  tl=5,5; br=80,80; tc=128;\n"
        "       sf=rezrov.shp; sn=69;  tl=15,35; br=80,80; tc=128;\n";
    const struct {
        std::vector<std::string> args;
        int exit_code;
        std::string out;
    } cases[] = {
        {{}, 1, kBanner + usage},
        {{"in.rsp"}, 1, kBanner + usage},
        {{"--help"}, 0, kBanner + usage},
        {{"-h", "out.shp"}, 0, kBanner + usage},
        {{"--version"}, 0, "CELCUT V1.20\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv = {kCelcut};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "no arguments");
        RunOutput r = RunCapturingStderr(argv);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// A run that fails: its exit code, its standard output (the progress lines
// before the message, which follows them), and what its one line on
// standard error must hold.
struct ErrorCase {
    const char *what;
    std::string rsp;
    int error;
    std::string progress;
    std::vector<std::string> err;
    std::function<void(const TempDir &)> setup = nullptr;
    std::string rsp_arg = "in.rsp";
    std::string out_arg = "out.shp";
    std::string limits = ""; // shell commands run before CELCUT, to set limits
};

Bytes PcxWithHeader(std::function<void(Bytes &)> change) {
    Bytes pcx = PcxOf(TestPicture());
    change(pcx);
    return pcx;
}

// A shape-table source of two entries naming one shape, the block of the
// test picture, which fills its rectangle so that every row reaches both
// sides of the shape's box. Entry 0 also names a colour record of one
// colour; entry 1 has none. change may damage the file; it is given the
// offsets of the shape and of the record.
Bytes ShpSource(std::function<void(Bytes &, size_t shape_at, size_t record_at)> change = nullptr) {
    const Bytes shape = ShapeOf(TestPicture(), 4, 5, 17, 11, 0);
    Bytes shp = ShapeTable({shape, {1, 0, 0, 0, 3, 10, 20, 30}}, {{0, 1}, {0, -1}});
    if (change) {
        change(shp, 24, 24 + shape.size());
    }
    return shp;
}

// Frame k (from 1) of a small animation: the test picture with a block that
// moves and changes colour from frame to frame.
Picture AnimationFrame(int32_t k) {
    Picture p = TestPicture(24, 16);
    for (int32_t y = 2; y < 8; y++) {
        for (int32_t x = 0; x < 6; x++) {
            p.pixels[size_t(y + k) * 24 + size_t(x + 3 * k)] = uint8_t(40 + 10 * k + x);
        }
    }
    return p;
}

// Two palettes of 6-bit levels.
Bytes AnimationPalette(bool second) {
    Bytes pal(768);
    for (size_t i = 0; i < pal.size(); i++) {
        pal[i] = uint8_t((second ? i * 5 + 1 : i * 3) % 64);
    }
    return pal;
}

// An FLC of 4 frames; frames 3 and 4 use the second palette. With damaged,
// the magic of frame 2 is spoilt.
Bytes Animation(bool damaged = false) {
    std::vector<Picture> frames;
    for (int32_t k = 1; k <= 4; k++) {
        frames.push_back(AnimationFrame(k));
    }
    const Bytes first = AnimationPalette(false), second = AnimationPalette(true);
    std::vector<flic::Frame> list;
    for (int32_t k = 0; k < 4; k++) {
        flic::Frame f{frames[size_t(k)].pixels.data(), (k < 2 ? first : second).data()};
        f.pixel_chunk = k == 0 ? flic::PixelChunk::kByteRun : flic::PixelChunk::kDeltaFlc;
        list.push_back(f);
    }
    Bytes file = flic::Write(24, 16, list);
    if (damaged) {
        const size_t frame2 =
            GetLE32(file.data() + 80) + GetLE32(file.data() + GetLE32(file.data() + 80));
        file[frame2 + 4] ^= 0xFF;
    }
    return file;
}

// A 64 x 64 picture of noise without colour 0, whose shape does not fit in
// 512 bytes.
Picture Noise() {
    Picture noise{64, 64, Bytes(64 * 64)};
    uint32_t seed = 99;
    for (uint8_t &v : noise.pixels) {
        v = uint8_t(XorShift32(seed) | 1);
    }
    return noise;
}

// Where a diagnostic of line n of in.rsp begins.
std::string At(int n, const char *kind = "error") {
    return "CELCUT: in.rsp:" + std::to_string(n) + ": " + kind + ": ";
}

std::vector<ErrorCase> ErrorCases() {
    auto file = [](const char *name, Bytes data) {
        return [name, data](const TempDir &d) { WriteFile(d / name, data); };
    };
    auto shell = [](const std::string &command) {
        return [command](const TempDir &d) { Shell("cd " + d.path + " && " + command); };
    };
    const Bytes pcx = PcxOf(TestPicture());
    const Bytes shp = ShpSource();
    auto shp_with = [&](std::function<void(Bytes &, size_t, size_t)> change) {
        return file("t.shp", ShpSource(change));
    };
    auto shp_of = [&](const Bytes &shape) { return file("t.shp", ShapeTable({shape}, {{0, -1}})); };
    // The header claims 65535 x 65535 pixels; the allocation fails before
    // the data is looked at.
    const Bytes huge = PcxWithHeader([](Bytes &b) {
        PutLE16(b.data() + 8, 65534);
        PutLE16(b.data() + 10, 65534);
    });
#ifdef CELCUT_TEST_ASAN
    const std::string memory_limit =
        "export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024";
#else
    const std::string memory_limit = "ulimit -v 1048576";
#endif
    // Files may grow to 512 bytes: the table's header and the shape of
    // AllColours fit, its record of 256 colours does not, nor does the
    // shape of Noise.
    const std::string file_limit = "trap '' XFSZ; ulimit -f 1";
    EXPECT_LT(16 + ShapeOf(AllColours(), 0, 0, 15, 15, 0).size(), 512u);
    const std::string none = "";
    const std::string one = Progress(1, 1);
    const char *const not_there = "No such file or directory";
    return {
        {"unknown ending",
         "sf=pic.bmp; tc=0",
         0,
         one,
         {At(1) + "the source name 'pic.bmp' ends in none of .LBM, .PCX, .GIF, .SHP, .FLI, .FLC or "
                  ".PNG",
          " | sf=pic.bmp; tc=0\n"}},
        {"blank before ';' stays in the name",
         "sf=pic.pcx ; tc=0",
         0,
         one,
         {"the source name 'pic.pcx ' ends in a blank, which is part of the name"}},
        {"source token never reached",
         "tc=5; ; sf=pic.pcx",
         0,
         one,
         {"no source name was read: the empty directive at column 6 ended the parsing"}},
        {"missing source",
         "sf=none.pcx; tc=0",
         2,
         one,
         {At(1) + "cannot open 'none.pcx': " + not_there +
          ", and the directory '.' holds no name that matches 'none.pcx' without regard to case"}},
        {"missing source in a directory",
         "sf=Sub/None.gif",
         2,
         one,
         {"cannot open 'Sub/None.gif': " + std::string(not_there) +
          ", and the directory 'Sub' holds no name that matches 'None.gif'"},
         shell("mkdir Sub")},
        {"missing directory",
         "sf=nodir/a.pcx; tc=0",
         2,
         one,
         {"the directory 'nodir' cannot be searched for a name that matches 'a.pcx' without "
          "regard to case: " +
          std::string(not_there)}},
        {"source is a directory",
         "sf=dir.pcx; tc=0",
         2,
         one,
         {"'dir.pcx' is a directory, not a file"},
         shell("mkdir dir.pcx")},
        {"source is a FIFO",
         "sf=fifo.pcx; tc=0",
         2,
         one,
         {"'fifo.pcx' is no regular file"},
         shell("mkfifo fifo.pcx")},
        {"empty source",
         "sf=empty.pcx; tc=0",
         2,
         one,
         {"'empty.pcx' is empty"},
         file("empty.pcx", {})},
        {"source of 2 GB",
         "sf=big.pcx; tc=0",
         2,
         one,
         {"'big.pcx' is 2147483648 bytes long; a source can be at most 2147483647 bytes long"},
         shell("truncate -s 2147483648 big.pcx")},
        {"output directory missing",
         "sf=pic.pcx; tc=0",
         3,
         none,
         {"CELCUT: error: cannot create a temporary file 'nodir/out.shp.XXXXXX' beside the "
          "output: " +
          std::string(not_there) + "\n"},
         nullptr,
         "in.rsp",
         "nodir/out.shp"},
        {"output is a directory",
         "sf=pic.pcx; tc=0",
         3,
         none,
         {"CELCUT: error: the output 'outdir' is a directory\n"},
         shell("mkdir outdir"),
         "in.rsp",
         "outdir"},
        {"response file missing",
         "",
         6,
         none,
         {"CELCUT: error: cannot open the response file 'none.rsp': " + std::string(not_there) +
          "\n"},
         nullptr,
         "none.rsp"},
        {"response file is a directory",
         "",
         6,
         none,
         {"CELCUT: error: the response file 'rspdir' is a directory\n"},
         shell("mkdir rspdir"),
         "rspdir"},
        {"corner left of the picture",
         "sf=pic.pcx; tl=-1,0; br=5,5; tc=0",
         8,
         one,
         {At(1) + "corner tl=-1,0 lies outside the 40 x 30 PCX picture 'pic.pcx' (x 0 "
                  "to 39, y 0 to 29) | sf=pic.pcx; tl=-1,0; br=5,5; tc=0\n"}},
        {"corner right of the picture",
         "sf=pic.pcx; tl=0,0; br=40,5; tc=0",
         8,
         one,
         {"corner br=40,5 lies outside the 40 x 30 PCX picture"}},
        {"corner below the picture",
         "sf=pic.pcx; tl=0,0; br=5,30; tc=0",
         8,
         one,
         {"corner br=5,30 lies outside"}},
        {"corners swapped in x",
         "sf=pic.pcx; tl=10,10; br=5,20; tc=0",
         8,
         one,
         {"the rectangle tl=10,10 br=5,20 holds no pixels: its bottom-right corner lies left of "
          "its top-left corner (picture 40 x 30 of PCX picture 'pic.pcx')"}},
        {"corners swapped in y",
         "sf=pic.pcx; tl=10,10; br=20,5; tc=0",
         8,
         one,
         {"its bottom-right corner lies above its top-left corner"}},
        {"top left beyond the picture",
         "sf=pic.pcx; tl=45,0; br=39,5; tc=0",
         8,
         one,
         {"corner tl=45,0 lies outside the 40 x 30 PCX picture"}},
        {"error after shapes were written",
         "// first\nsf=pic.pcx; tl=1,1; br=9,9; tc=0\nsf=pic.pcx; br=99,0",
         8,
         Progress(1, 2) + Progress(1, 2) + Progress(2, 2),
         {At(3) + "corner br=99,0 lies outside", " | sf=pic.pcx; br=99,0\n"}},
        // The counting pass refuses a line before any output exists.
        {"no keyword",
         "sf=pic.pcx; tc=0\nsf=pic.pcx; bogus  \n",
         9,
         none,
         {At(2) + "'bogus' is no directive", " | sf=pic.pcx; bogus  \n"}},
        {"one number for two",
         "sf=pic.pcx; tl=3",
         9,
         none,
         {"'tl=3' needs two whole numbers x,y, the comma directly behind the first"}},
        {"number beyond 32 bits",
         "sf=pic.pcx; tl=2147483648,0; tc=0",
         9,
         none,
         {"'tl=2147483648,0' holds a number outside -2147483648 to 2147483647"}},
        {"shape number not a number",
         "sf=pic.pcx; sn=x; tc=0",
         9,
         none,
         {"'sn=x' needs a whole number"}},
        {"several frames of a picture",
         "sf=Pic.pcx; fn=1,2; tc=0",
         9,
         none,
         {"'fn=1,2' asks for 2 frames, but 'Pic.pcx' is no .FLI or .FLC animation"}},
        {"no transparent colour",
         "sf=pic.pcx",
         10,
         one,
         {At(1) + "PCX picture 'pic.pcx' needs a transparent colour (tc=n): a PCX picture names "
                  "no transparent colour of its own | sf=pic.pcx\n"}},
        {"transparent colour behind an empty directive",
         "sf=pic.pcx; ; tc=5",
         10,
         one,
         {"needs a transparent colour", "; the empty directive at column 12 ended the parsing of "
                                        "the line, so nothing behind it was read | "}},
        {"frame below 0",
         "sf=pic.pcx; fn=-1,1; tc=0",
         12,
         none,
         {"'fn=-1,1' names frame -1; frame numbers lie between 1 and 65535"}},
        {"frame above 65535", "sf=a.fli; fn=0,65536", 12, none, {"names frame 65536"}},
        {"frame range backwards",
         "sf=a.fli; fn=5,3",
         12,
         none,
         {"'fn=5,3' runs backwards: its last frame 3 lies below its first frame 5"}},
        {"header only",
         "sf=short.pcx; tc=0",
         13,
         one,
         {"PCX picture 'short.pcx' (100 bytes) cannot be decoded: the file is shorter than its "
          "128-byte header"},
         file("short.pcx", Bytes(pcx.begin(), pcx.begin() + 100))},
        {"no room for the palette",
         "sf=short.pcx; tc=0",
         13,
         one,
         {"'short.pcx' (700 bytes) cannot be decoded: the file is too short for the 256-colour "
          "palette"},
         file("short.pcx", Bytes(pcx.begin(), pcx.begin() + 700))},
        {"truncated data",
         "sf=cut.pcx; tc=0",
         13,
         one,
         {"cannot be decoded: the picture is not one 8-bit plane, or its data ends before the last "
          "line"},
         file("cut.pcx", Bytes(pcx.begin(), pcx.begin() + 128 + 768 + 20))},
        {"width 0",
         "sf=w0.pcx; tc=0",
         13,
         one,
         {"the header gives a width or height of 0"},
         file("w0.pcx", PcxWithHeader([](Bytes &b) { PutLE16(b.data() + 8, 0xFFFF); }))},
        {"height 0",
         "sf=h0.pcx; tc=0",
         13,
         one,
         {"the header gives a width or height of 0"},
         file("h0.pcx", PcxWithHeader([](Bytes &b) { PutLE16(b.data() + 10, 0xFFFF); }))},
        {"4 bits per pixel",
         "sf=bpp.pcx; tc=0",
         13,
         one,
         {"the picture is not one 8-bit plane"},
         file("bpp.pcx", PcxWithHeader([](Bytes &b) { b[3] = 4; }))},
        {"PCX bytes named .lbm",
         "sf=pic.lbm; tc=0",
         13,
         one,
         {"IFF picture 'pic.lbm' (" + std::to_string(pcx.size()) +
          " bytes) cannot be decoded: it holds no complete BMHD chunk"},
         file("pic.lbm", pcx)},
        {"PCX bytes named .GIF",
         "sf=pic.GIF; tc=0",
         13,
         one,
         {"GIF picture 'pic.GIF'", "the file ends before its first image descriptor"},
         file("pic.GIF", pcx)},
        {"shape number equal to the count",
         "sf=t.shp; sn=2; tc=0",
         5,
         one,
         {At(1) + "sn=2, but shape table 't.shp' holds 2 entries, sn=0 to sn=1 | "},
         file("t.shp", shp)},
        {"shape number -1",
         "sf=t.shp; sn=-1; tc=0",
         5,
         one,
         {"sn=-1, but shape table 't.shp' holds 2 entries"},
         file("t.shp", shp)},
        {"shape table without entries",
         "sf=t.shp; tc=0",
         5,
         one,
         {"sn=0, but shape table 't.shp' holds no entries"},
         file("t.shp", ShapeTable({}, {}))},
        {"shape table without transparent colour",
         "sf=t.shp; sn=1",
         10,
         one,
         {"shape table 't.shp' needs a transparent colour (tc=n)"},
         file("t.shp", shp)},
        {"shape table of 7 bytes",
         "sf=t.shp; tc=0",
         13,
         one,
         {"shape table 't.shp' (7 bytes) is too short for the 8 bytes of its version and count"},
         file("t.shp", Bytes(shp.begin(), shp.begin() + 7))},
        {"offset table cut short",
         "sf=t.shp; sn=1; tc=0",
         13,
         one,
         {"entry 1 of shape table 't.shp' (20 bytes) is damaged: its offset table of 2 entries "
          "runs past the end of the file"},
         file("t.shp", Bytes(shp.begin(), shp.begin() + 20))},
        {"count of 2^32 - 1 and shape number -2",
         "sf=t.shp; sn=-2; tc=0",
         13,
         one,
         {"entry -2 of shape table 't.shp'", "its offset table of 4294967295 entries"},
         shp_with([](Bytes &b, size_t, size_t) { PutLE32(b.data() + 4, 0xFFFFFFFF); })},
        {"shape offset past the end",
         "sf=t.shp; sn=1; tc=0",
         13,
         one,
         {"the shape's header at offset " + std::to_string(shp.size()) + " runs past the end"},
         shp_with([](Bytes &b, size_t, size_t) { PutLE32(b.data() + 16, uint32_t(b.size())); })},
        {"shape header cut short",
         "sf=t.shp; sn=1; tc=0",
         13,
         one,
         {"the shape's header at offset 24 runs past the end of the file"},
         shp_with([](Bytes &b, size_t shape_at, size_t) { b.resize(shape_at + 20); })},
        {"rows cut short",
         "sf=t.shp; sn=1; tc=0",
         13,
         one,
         {"the shape's rows run past the end of the file or outside the shape's box"},
         shp_with([](Bytes &b, size_t, size_t record_at) { b.resize(record_at - 3); })},
        {"rows that overrun their box",
         "sf=t.shp; sn=1; tc=0",
         13,
         one,
         {"the shape's rows run past the end of the file or outside the shape's box"},
         shp_with([](Bytes &b, size_t shape_at, size_t) {
             PutLE32(b.data() + shape_at + 16, GetLE32(b.data() + shape_at + 16) - 1);
         })},
        {"colour record past the end",
         "sf=t.shp; sn=0; tc=0",
         13,
         one,
         {"its colour record at offset " + std::to_string(shp.size() - 2) + " runs past the end"},
         shp_with(
             [](Bytes &b, size_t, size_t) { PutLE32(b.data() + 12, uint32_t(b.size() - 2)); })},
        {"colour record longer than the file",
         "sf=t.shp; sn=0; tc=0",
         13,
         one,
         {"its colour record at offset"},
         shp_with([](Bytes &b, size_t, size_t record_at) { PutLE32(b.data() + record_at, 2); })},
        {"colour record of 257 colours",
         "sf=t.shp; sn=0; tc=0",
         13,
         one,
         {"or holds more than 256 colours"},
         shp_with([](Bytes &b, size_t, size_t record_at) {
             PutLE32(b.data() + record_at, 257);
             b.resize(b.size() + 256 * 4, 1);
         })},
        // An empty shape's picture takes the size that its header gives.
        {"empty shape of width 0",
         "sf=t.shp; tc=0",
         13,
         one,
         {"shape 0 of shape table 't.shp' has no visible pixels, and its header (min_x 0, min_y "
          "0, max_x -1, max_y 5) gives a picture size of 0 x 6"},
         shp_of(ShapeRecord(0, 0, -1, 5))},
        {"empty shape of height 0",
         "sf=t.shp; tc=0",
         13,
         one,
         {"gives a picture size of 5 x 0"},
         shp_of(ShapeRecord(0, 7, 4, 6))},
        {"shape 65536 pixels wide",
         "sf=t.shp; tc=0",
         13,
         one,
         {"shape 0 of shape table 't.shp' is 65536 x 1 pixels; a picture can be at most 65535 x "
          "65535 pixels"},
         shp_of(ShapeRecord(0, 0, 65535, 0, {0}))},
        {"shape 65536 pixels high",
         "sf=t.shp; tc=0",
         13,
         one,
         {"is 1 x 65536 pixels"},
         shp_of(ShapeRecord(0, -65536, 0, -1, Bytes(65536, 0)))},
        {"shape whose pixels lie 2^31 left of its hot spot",
         "sf=t.shp; tc=0",
         13,
         one,
         {"has pixels 2147483648 pixels from its hot spot"},
         shp_of(ShapeRecord(INT32_MIN, 0, INT32_MIN, 0, {3, 7, 0}))},
        // The kind is taken from the name: a PCX named .fli holds no frames.
        {"PCX bytes named .fli",
         "sf=pic.fli; fn=1,1; tc=0",
         12,
         one,
         {"fn=1,1 lies outside the 0 frames of FLI animation 'pic.fli' (frames 1 to 0)"},
         file("pic.fli", pcx)},
        {"animation shorter than its header",
         "sf=a.flc; fn=1,1; tc=0",
         13,
         one,
         {"FLC animation 'a.flc' (100 bytes) is too short for the 128-byte FLI/FLC header"},
         file("a.flc", Bytes(100, 0))},
        {"animation without a frame range",
         "sf=a.flc; tc=0",
         12,
         one,
         {"FLC animation 'a.flc' holds 4 frames, and the line gives no frame range"},
         file("a.flc", Animation())},
        {"frame range past the last frame",
         "sf=a.flc; fn=2,5; tc=0",
         12,
         Progress(1, 4),
         {"fn=2,5 lies outside the 4 frames of FLC animation 'a.flc' (frames 1 to 4)"},
         file("a.flc", Animation())},
        {"animation without a transparent colour",
         "sf=a.flc; fn=1,1",
         10,
         one,
         {"FLC animation 'a.flc' needs a transparent colour (tc=n)"},
         file("a.flc", Animation())},
        {"bad frame",
         "sf=a.flc; fn=1,2; tc=0",
         11,
         Progress(1, 2),
         {"frame 2 of the 4 frames of FLC animation 'a.flc' is damaged"},
         file("a.flc", Animation(true))},
        {"picture that does not fit in memory",
         "sf=huge.pcx; tc=0",
         1,
         one,
         {At(1) + "cannot allocate the 65535 x 65535 PCX picture 'huge.pcx' "
                  "(4294836225 bytes)"},
         file("huge.pcx", huge),
         "in.rsp",
         "out.shp",
         memory_limit},
        {"shape that does not fit in the file",
         "sf=p.pcx; tc=0",
         4,
         one,
         {At(1) + "cannot write to 'out.shp.",
          "' (the table being built for 'out.shp'): " + std::string(std::strerror(EFBIG))},
         file("p.pcx", PcxOf(Noise())),
         "in.rsp",
         "out.shp",
         file_limit},
        // The colour record is written after the last line.
        {"colour record that does not fit in the file",
         "sf=p.pcx; tc=256; sc",
         4,
         one,
         {"CELCUT: error: cannot write to 'out.shp."},
         file("p.pcx", PcxOf(AllColours())),
         "in.rsp",
         "out.shp",
         file_limit},
    };
}

// Every error prints its message as the last line of standard output, ends
// with its exit code, writes one line on standard error, and leaves no
// output behind, or the earlier output unchanged.
TEST(Celcut, Errors) {
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const ErrorCase &c : ErrorCases()) {
        for (bool with_earlier : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (with_earlier ? ", earlier output" : ""));
            TempDir dir;
            WriteFile(dir / "pic.pcx", PcxOf(TestPicture()));
            WriteText(dir / "in.rsp", c.rsp);
            if (c.setup) {
                c.setup(dir);
            }
            const bool plain_out = c.out_arg == "out.shp";
            if (with_earlier) {
                if (!plain_out) {
                    continue;
                }
                WriteFile(dir / "out.shp", earlier);
            }
            const std::vector<std::string> before = ListDir(dir.path);

            std::vector<std::string> argv = {kCelcut, c.rsp_arg, c.out_arg};
            if (!c.limits.empty()) {
                argv = {"/bin/sh", "-c",      c.limits + "; exec \"$0\" \"$1\" \"$2\"",
                        kCelcut,   c.rsp_arg, c.out_arg};
            }
            RunOutput r = RunCapturingStderr(argv, dir.path);
            EXPECT_EQ(r.exit_code, c.error + 1);
            EXPECT_EQ(r.out, kBanner + c.progress + kMessages[c.error] + "\n");
            // One line of CELCUT's own tells the error (a sanitizer may
            // add lines of its own).
            size_t errors = 0;
            for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos;
                 at = end + 1) {
                const std::string line = r.err.substr(at, end - at);
                errors += line.starts_with("CELCUT: ") && line.find(": error: ") != line.npos;
            }
            EXPECT_EQ(errors, 1u) << r.err;
            for (const std::string &part : c.err) {
                EXPECT_NE(r.err.find(part), std::string::npos) << part << "\nin: " << r.err;
            }
            EXPECT_EQ(ListDir(dir.path), before);
            if (with_earlier) {
                EXPECT_EQ(ReadFile(dir / "out.shp"), earlier);
            }
        }
    }
}

// A GIF of one pixel of colour 1 on a screen of background colour 0, with a
// Graphic Control Extension that names colour transparent as transparent,
// or none when transparent is -1.
Bytes TinyGif(int32_t transparent) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0};
    const Bytes colours = TestColours(4);
    gif.insert(gif.end(), colours.begin(), colours.end());
    if (transparent >= 0) {
        gif.insert(gif.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(transparent), 0});
    }
    // Minimum code size 2: the 3-bit codes clear (4), 1 and end (5).
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 4 | 1 << 3 | 1 << 6, 1, 0, 0x3B});
    return gif;
}

// Notes on standard error leave the run as it is.
TEST(Celcut, Notes) {
    const std::string ignored =
        "the line is ignored: it holds no source keyword; the source keyword is \"source_file=\" "
        "or \"sf=\" | ";
    const struct {
        const char *what;
        std::string rsp;
        int32_t gif_transparent; // -2: no GIF
        uint32_t entries;
        std::vector<std::string> notes; // one line each
    } cases[] = {
        {"no entries",
         "// sf=pic.pcx\n\n",
         -2,
         0,
         {"CELCUT: note: the response file 'in.rsp' holds no entries: 'out.shp' is written as a "
          "table of 0 entries\n"}},
        {"lines without a source keyword",
         "// sf=pic.pcx\n\n  ; ;\ntl=0,0; br=5,5\r\nsource_filename=pic.pcx; tc=0 // c\n"
         "sf=pic.pcx; tc=0\n",
         -2,
         1,
         {At(4, "note") + ignored + "tl=0,0; br=5,5\n",
          At(5, "note") + ignored + "source_filename=pic.pcx; tc=0 // c\n"}},
        {"transparent colours outside 0 to 255",
         "sf=pic.pcx; tc=300; sc\nsf=pic.pcx; tc=-1\nsf=pic.pcx; tc=255\n",
         -2,
         3,
         {At(1, "note") + "'tc=300' lies outside 0 to 255: shapes are cut with colour 44 (its low "
                          "8 bits) as transparent, but sc compares colours with the whole value "
                          "300, so it records colour 44 as well | sf=pic.pcx; tc=300; sc\n",
          At(2, "note") + "'tc=-1' counts as giving no transparent colour: the line cuts with the "
                          "one in force | "}},
        {"GIF whose transparent colour is not its background",
         "sf=t.gif\nsf=t.gif; tl=0,0; br=0,0; hs=1,1\n",
         2,
         2,
         {At(1, "note") + "GIF picture 't.gif' names colour 2 transparent (in its Graphic Control "
                          "Extension), but it is cut with its background colour 0; write tc=2 to "
                          "cut with the transparent one | sf=t.gif\n"}},
        {"GIF cut with a transparent colour given", "sf=t.gif; tc=2", 2, 1, {}},
        {"GIF whose transparent colour is its background", "sf=t.gif", 0, 1, {}},
        {"GIF without a transparent colour", "sf=t.gif", -1, 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "pic.pcx", PcxOf(TestPicture()));
        if (c.gif_transparent >= -1) {
            WriteFile(dir / "t.gif", TinyGif(c.gif_transparent));
        }
        WriteText(dir / "in.rsp", c.rsp);
        RunOutput r = RunCapturingStderr({kCelcut, "in.rsp", "out.shp"}, dir.path);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(r.out.ends_with(Finished(c.entries, c.entries))) << r.out;
        EXPECT_EQ(size_t(std::count(r.err.begin(), r.err.end(), '\n')), c.notes.size()) << r.err;
        for (const std::string &n : c.notes) {
            EXPECT_NE(r.err.find(n), std::string::npos) << n << "\nin: " << r.err;
        }
    }
}

TEST(Celcut, ExampleSpriteSheet) {
    const std::string examples = EXAMPLES_DIR;
    TempDir dir;
    RunResult r = ::Run({kCelcut, "sprites.rsp", dir / "sprites.shp"}, examples);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(r.out.ends_with(Finished(5, 6, dir / "sprites.shp"))) << r.out;

    // The sheet decoded as CELCUT decodes it; every shape must be the cut of
    // its rectangle.
    const Bytes pcx = ReadFile(examples + "/sprites.pcx");
    const uint32_t size = RAS_PCX_resolution(pcx.data(), int32_t(pcx.size()));
    Picture sheet{int32_t(size >> 16), int32_t(size & 0xFFFF), {}};
    ASSERT_EQ(sheet.width, 64);
    ASSERT_EQ(sheet.height, 32);
    sheet.pixels.resize(64 * 32);
    RAS_WINDOW w{sheet.pixels.data(), 63, 31, nullptr, nullptr};
    RAS_PANE pane{&w, 0, 0, 63, 31};
    ASSERT_EQ(RAS_PCX_draw(&pane, pcx.data(), int32_t(pcx.size())), 0);

    const std::vector<Bytes> shapes = {
        ShapeOf(sheet, 0, 0, 15, 15, 0, 8, 8),    ShapeOf(sheet, 16, 0, 31, 15, 0, 8, 8),
        ShapeOf(sheet, 32, 0, 47, 15, 0),         ShapeOf(sheet, 48, 0, 63, 15, 0),
        ShapeOf(sheet, 0, 16, 31, 31, 0, 16, 15),
    };
    for (const Bytes &s : shapes) {
        EXPECT_LE(int32_t(GetLE32(s.data() + 8)), int32_t(GetLE32(s.data() + 16))) << "no pixels";
    }
    // Every entry keeps its colours: the sheet is one palette group, so its
    // record follows the last shape and every entry names it.
    Bytes items;
    const Bytes palette(pcx.end() - 768, pcx.end());
    Gather(items, sheet, palette, 0, 0, 15, 15, 0);
    Gather(items, sheet, palette, 16, 0, 31, 15, 0);
    Gather(items, sheet, palette, 32, 0, 47, 15, 0);
    Gather(items, sheet, palette, 48, 0, 63, 15, 0);
    Gather(items, sheet, palette, 0, 16, 31, 31, 0);
    std::vector<Bytes> blobs = shapes;
    blobs.push_back(ColourRecord(items));
    EXPECT_EQ(ReadFile(dir / "sprites.shp"),
              ShapeTable(blobs, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {0, 5}}));
}

// Colour records -------------------------------------------------------------

TEST(CelcutColors, RecordsFollowPaletteGroups) {
    TempDir dir;
    const Picture a = TestPicture(), b = TestPicture(24, 20), c = TestPicture(30, 25);
    const Bytes pal_a = TestPalette(), pal_b = OtherPalette();
    WriteFile(dir / "a.pcx", PcxOf(a, pal_a));
    WriteFile(dir / "b.pcx", PcxOf(b, pal_b));
    WriteFile(dir / "c.pcx", PcxOf(c, pal_b));
    const std::string rsp =
        "sf=a.pcx; tl=4,5; br=17,11; tc=0; sc\n"   // 0: group 1 gathers
        "sf=a.pcx; tl=0,18; br=20,22; tc=0\n"      // 1: names group 1's record
        "sf=b.pcx; tl=0,0; br=23,19; tc=0; sc\n"   // 2: palette B closes group 1
        "sf=c.pcx; tl=20,10; br=29,24; tc=0; sc\n" // 3: the same palette goes on
        "sf=a.pcx; tl=4,5; br=17,11; tc=0; sc\n"   // 4: copy of 0, in group 2
        "sf=a.pcx; tl=1,1; br=9,9; tc=0\n"         // 5: palette A closes group 2
        "sf=b.pcx; tl=0,0; br=23,19; tc=0; sc\n";  // 6: copy of 2, in group 3
    RunResult r = Celcut(dir, rsp);
    ASSERT_EQ(r.exit_code, 0) << r.out;

    Bytes group1, group2;
    Gather(group1, a, pal_a, 4, 5, 17, 11, 0);
    Gather(group2, b, pal_b, 0, 0, 23, 19, 0);
    const size_t from_b = group2.size();
    Gather(group2, c, pal_b, 20, 10, 29, 24, 0);
    Bytes c_alone;
    Gather(c_alone, c, pal_b, 20, 10, 29, 24, 0);
    ASSERT_GT(group2.size(), from_b) << "c.pcx should add colours of its own";
    ASSERT_LT(group2.size() - from_b, c_alone.size()) << "and share some with b.pcx";

    // File order: the shapes of group 1, its record, the shapes of group 2,
    // its record, the shape of group 3, which gathered nothing.
    const std::vector<Bytes> blobs = {
        ShapeOf(a, 4, 5, 17, 11, 0), ShapeOf(a, 0, 18, 20, 22, 0),  ColourRecord(group1),
        ShapeOf(b, 0, 0, 23, 19, 0), ShapeOf(c, 20, 10, 29, 24, 0), ColourRecord(group2),
        ShapeOf(a, 1, 1, 9, 9, 0),
    };
    EXPECT_EQ(ReadFile(dir / "out.shp"),
              ShapeTable(blobs, {{0, 2}, {1, 2}, {3, 5}, {4, 5}, {0, 5}, {6, -1}, {3, -1}}));
}

TEST(CelcutColors, OrderOfColoursWithinAndAcrossEntries) {
    TempDir dir;
    const Picture p{4, 3, {1, 2, 0, 3, /**/ 5, 1, 2, 6, /**/ 0, 7, 7, 4}};
    const Bytes pal = TestPalette();
    WriteFile(dir / "p.pcx", PcxOf(p, pal));
    RunResult r = Celcut(dir, "sf=p.pcx; tl=0,0; br=3,1; tc=0; sc\n"
                              "sf=p.pcx; tl=0,1; br=3,2; sc\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;

    // Rows top to bottom, each right to left; the second entry adds only the
    // colours that the first did not have.
    const Bytes items = ItemsOf(pal, {3, 2, 1, 6, 5, 4, 7});
    EXPECT_EQ(
        ReadFile(dir / "out.shp"),
        ShapeTable({ShapeOf(p, 0, 0, 3, 1, 0), ShapeOf(p, 0, 1, 3, 2, 0), ColourRecord(items)},
                   {{0, 2}, {1, 2}}));
}

TEST(CelcutColors, TransparentColourComparedWholeWhenGathering) {
    const Picture p{4, 3, {44, 44, 1, 44, /**/ 2, 44, 44, 3, /**/ 44, 0, 44, 44}};
    const Bytes pal = TestPalette();
    const struct {
        int32_t tc;
        std::vector<uint8_t> gathered;
    } cases[] = {
        {300, {44, 1, 3, 2, 0}}, // cut with 44 as transparent, 44 gathered all the same
        {44, {1, 3, 2, 0}},
        {256, {44, 1, 3, 2, 0}}, // cut with 0 as transparent, 0 gathered
        {-2, {44, 1, 3, 2, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tc);
        TempDir dir;
        WriteFile(dir / "p.pcx", PcxOf(p, pal));
        RunResult r = Celcut(dir, "sf=p.pcx; tc=" + std::to_string(c.tc) + "; sc");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(ReadFile(dir / "out.shp"), ShapeTable({ShapeOf(p, 0, 0, 3, 2, c.tc & 0xFF),
                                                         ColourRecord(ItemsOf(pal, c.gathered))},
                                                        {{0, 1}}));
    }
}

TEST(CelcutColors, GroupOfAll256Colours) {
    TempDir dir;
    const Picture p = AllColours();
    const Bytes pal = TestPalette();
    WriteFile(dir / "p.pcx", PcxOf(p, pal));
    // Each half adds 128 colours; the third entry finds none that are new.
    RunResult r = Celcut(dir, "sf=p.pcx; tl=0,0; br=7,15; tc=256; sc\n"
                              "sf=p.pcx; tl=8,0; br=15,15; sc\n"
                              "sf=p.pcx; tl=2,2; br=12,12; sc\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Bytes items;
    Gather(items, p, pal, 0, 0, 7, 15, 256);
    Gather(items, p, pal, 8, 0, 15, 15, 256);
    ASSERT_EQ(items.size(), 256u * 4);
    const Bytes record = ColourRecord(items);
    const Bytes out = ReadFile(dir / "out.shp");
    EXPECT_EQ(out, ShapeTable({ShapeOf(p, 0, 0, 7, 15, 0), ShapeOf(p, 8, 0, 15, 15, 0),
                               ShapeOf(p, 2, 2, 12, 12, 0), record},
                              {{0, 3}, {1, 3}, {2, 3}}));
    ASSERT_GE(out.size(), record.size());
    EXPECT_EQ(GetLE32(out.data() + out.size() - record.size()), 256u);
}

// Shape-table sources ---------------------------------------------------------

// The lowest colour above 0 that none of the picture's rectangles uses, or
// 256 when they use them all.
int32_t UnusedColour(const Picture &p, const std::vector<std::array<int32_t, 4>> &rects) {
    bool used[256] = {};
    for (const auto &[x0, y0, x1, y1] : rects) {
        for (int32_t y = y0; y <= y1; y++) {
            for (int32_t x = x0; x <= x1; x++) {
                used[p.pixels[size_t(y) * size_t(p.width) + size_t(x)]] = true;
            }
        }
    }
    int32_t c = 1;
    while (c < 256 && used[c]) {
        c++;
    }
    return c;
}

TEST(CelcutShapeSource, RoundTripThroughATable) {
    TempDir dir;
    const Picture pic = TestPicture();
    const Bytes pal = TestPalette();
    WriteFile(dir / "pic.pcx", PcxOf(pic, pal));
    // The block fills its rectangle; the noise and the band do not. The last
    // shape's pixels lie more than 32767 pixels from its hot spot in x and y.
    const struct {
        std::array<int32_t, 4> rect;
        int32_t hx, hy;
    } cuts[] = {
        {{4, 5, 17, 11}, 3, 2},
        {{22, 14, 39, 29}, -5, 40},
        {{0, 17, 16, 23}, 0, 0},
        {{10, 10, 12, 12}, -40000, 35000},
    };
    std::string first_rsp;
    std::vector<std::array<int32_t, 4>> rects;
    Bytes items;
    std::vector<Bytes> shapes;
    for (const auto &c : cuts) {
        const auto [x0, y0, x1, y1] = c.rect;
        first_rsp += "sf=pic.pcx; tl=" + std::to_string(x0) + "," + std::to_string(y0) +
                     "; br=" + std::to_string(x1) + "," + std::to_string(y1) +
                     "; hs=" + std::to_string(c.hx) + "," + std::to_string(c.hy) + "; tc=0; sc\n";
        rects.push_back(c.rect);
        Gather(items, pic, pal, x0, y0, x1, y1, 0);
        shapes.push_back(ShapeOf(pic, x0, y0, x1, y1, 0, c.hx, c.hy));
    }
    RunResult r = Celcut(dir, first_rsp);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::vector<Bytes> blobs = shapes;
    blobs.push_back(ColourRecord(items));
    const Bytes first = ReadFile(dir / "out.shp");
    ASSERT_EQ(first, ShapeTable(blobs, {{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    ASSERT_EQ(std::rename((dir / "out.shp").c_str(), (dir / "first.shp").c_str()), 0);

    // Each shape comes back from a picture of its visible box with the
    // transparent colour around it. Cut whole with the hot spot at minus
    // its minimum point, it has the same minimum and maximum point and the
    // same rows; bounds and origin describe the picture it was cut from.
    // Its colour record brings the first table's palette entries, so the
    // second table gathers the same colours in the same order.
    const int32_t tc = UnusedColour(pic, rects);
    ASSERT_LT(tc, 256);
    std::string second_rsp;
    std::vector<Bytes> expected;
    for (size_t i = 0; i < shapes.size(); i++) {
        Bytes s = shapes[i];
        const int32_t min_x = int32_t(GetLE32(s.data() + 8)),
                      min_y = int32_t(GetLE32(s.data() + 12));
        const int32_t max_x = int32_t(GetLE32(s.data() + 16)),
                      max_y = int32_t(GetLE32(s.data() + 20));
        second_rsp += "sf=first.shp; sn=" + std::to_string(i) + "; tc=" + std::to_string(tc) +
                      "; hs=" + std::to_string(-min_x) + "," + std::to_string(-min_y) + "; sc\n";
        PutLE32(s.data(), (uint32_t(max_x - min_x) << 16) | uint32_t(max_y - min_y));
        PutLE32(s.data() + 4, (uint32_t(-min_x) << 16) | (uint32_t(-min_y) & 0xFFFF));
        expected.push_back(s);
    }
    r = Celcut(dir, second_rsp);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(r.out.ends_with(Finished(4, 4))) << r.out;
    expected.push_back(ColourRecord(items));
    EXPECT_EQ(ReadFile(dir / "out.shp"), ShapeTable(expected, {{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    // The first shape fills its rectangle, so it comes back byte for byte.
    EXPECT_EQ(expected[0], shapes[0]);
}

// A table that CELCUT wrote, empty shapes included, compiles again from its
// own shapes into the same bytes, when every shape was cut from its visible
// box: each entry taken with its own hot spot and the same transparent
// colour gives the same shape, and the colour record the same colours.
TEST(CelcutShapeSource, TableWithAnEmptyShapeCompilesAgainFromItsShapes) {
    TempDir dir;
    WriteFile(dir / "pic.pcx", PcxOf(TestPicture()));
    const struct {
        std::array<int32_t, 4> rect;
        int32_t hx, hy;
    } cuts[] = {
        {{4, 5, 17, 11}, 3, 2},     // the block, which fills its rectangle
        {{19, 0, 21, 2}, 1, -2},    // nothing but colour 0: an empty shape
        {{22, 14, 39, 29}, -5, 40}, // noise, with holes of colour 0
        {{0, 20, 14, 20}, -2, 5},   // the band
    };
    std::string first_rsp, second_rsp;
    for (size_t i = 0; i < std::size(cuts); i++) {
        const auto &c = cuts[i];
        const auto [x0, y0, x1, y1] = c.rect;
        const std::string hs = "; hs=" + std::to_string(c.hx) + "," + std::to_string(c.hy);
        first_rsp += "sf=pic.pcx; tl=" + std::to_string(x0) + "," + std::to_string(y0) +
                     "; br=" + std::to_string(x1) + "," + std::to_string(y1) + hs + "; tc=0; sc\n";
        second_rsp += "sf=first.shp; sn=" + std::to_string(i) + hs + "; tc=0; sc\n";
    }
    RunResult r = Celcut(dir, first_rsp);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    ASSERT_EQ(std::rename((dir / "out.shp").c_str(), (dir / "first.shp").c_str()), 0);
    const Bytes first = ReadFile(dir / "first.shp");
    auto image = HeapCopy(first);
    ASSERT_EQ(RAS_shape_count(image.get()), 4u);
    for (int32_t n = 0; n < 4; n++) {
        // Every rectangle is its shape's box; the empty one is 3 x 3, the
        // size that the empty shape's header gives.
        const auto [x0, y0, x1, y1] = cuts[n].rect;
        EXPECT_EQ(RAS_shape_bounds(image.get(), n), uint32_t(x1 - x0) << 16 | uint32_t(y1 - y0));
        if (n != 1) {
            EXPECT_EQ(RAS_shape_resolution(image.get(), n),
                      uint32_t(x1 - x0 + 1) << 16 | uint32_t(y1 - y0 + 1));
        }
    }
    EXPECT_EQ(RAS_shape_resolution(image.get(), 1), 3u << 16 | 3);

    r = Celcut(dir, second_rsp);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadFile(dir / "out.shp"), first);

    // The empty shape's picture is wiped to the transparent colour: cut
    // again with another colour as transparent, it is a 3 x 3 block.
    r = Celcut(dir, "sf=first.shp; sn=1; tc=9\nsf=first.shp; sn=1; tc=8\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Picture wiped{3, 3, Bytes(9, 9)};
    EXPECT_EQ(ReadFile(dir / "out.shp"),
              TableOf({ShapeOf(wiped, 0, 0, 2, 2, 9), ShapeOf(wiped, 0, 0, 2, 2, 8)}, {0, 1}));
}

TEST(CelcutShapeSource, ShapeWithoutColourRecordKeepsThePalette) {
    TempDir dir;
    const Picture pic = TestPicture();
    const Picture hand{5, 3, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}};
    const Bytes pal = TestPalette();
    WriteFile(dir / "pic.pcx", PcxOf(pic, pal));
    const Bytes hand_shape = ShapeOf(hand, 0, 0, 4, 2, 0);
    WriteFile(dir / "plain.shp", TableOf({hand_shape}, {0}));
    // The shape's colours take their values from the palette of the PCX,
    // and both entries share one record. A part of the shape's picture is
    // cut as well.
    RunResult r = Celcut(dir, "sf=pic.pcx; tl=4,5; br=17,11; tc=0; sc\n"
                              "sf=PLAIN.shp; tc=250; sc\n"
                              "sf=plain.shp; tl=1,1; br=3,2; hs=2,1\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Bytes items;
    Gather(items, pic, pal, 4, 5, 17, 11, 0);
    Gather(items, hand, pal, 0, 0, 4, 2, 0);
    EXPECT_EQ(ReadFile(dir / "out.shp"),
              ShapeTable({ShapeOf(pic, 4, 5, 17, 11, 0), hand_shape,
                          ShapeOf(hand, 1, 1, 3, 2, 250, 2, 1), ColourRecord(items)},
                         {{0, 3}, {1, 3}, {2, 3}}));
}

// The compile loop run in-process -------------------------------------------

// What celcut_run wrote and returned.
struct InProcess {
    CELCUT_ERROR error;
    std::string progress;
    std::string notes;
};

std::string ReadStream(FILE *f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) {
        text += char(c);
    }
    std::fclose(f);
    return text;
}

InProcess RunInProcess(const std::string &rsp, const std::string &out) {
    FILE *progress = std::tmpfile();
    FILE *notes = std::tmpfile();
    InProcess r;
    r.error = celcut_run(rsp.c_str(), out.c_str(), progress, notes);
    r.progress = ReadStream(progress);
    r.notes = ReadStream(notes);
    return r;
}

TEST(CelcutRun, InProcessWritesWhatTheProgramWrites) {
    TempDir dir;
    const Picture pic = TestPicture();
    WriteFile(dir / "pic.pcx", PcxOf(pic));
    // Source names are opened as written, so the pictures are named by
    // their whole paths; the last line repeats the first, the third asks
    // for a transparent colour outside 0 to 255.
    const std::string rsp = "sf=" + dir / "pic.pcx" + "; tl=1,1; br=20,12; tc=0; sc\n" +
                            "// comment\n" + "sf=" + dir / "PIC.PCX" +
                            "; tl=22,14; br=39,29; tc=300; hs=3,4\n" + "sf=" + dir / "pic.pcx" +
                            "; tl=1,1; br=20,12; tc=0; sc\n";
    WriteText(dir / "in.rsp", rsp);
    const InProcess r = RunInProcess(dir / "in.rsp", dir / "mine.shp");
    EXPECT_EQ(r.error.code, -1) << r.error.text;
    EXPECT_EQ(r.progress, Progress(1, 3, dir / "in.rsp") + Progress(2, 3, dir / "in.rsp") +
                              Progress(2, 3, dir / "in.rsp") + Progress(3, 3, dir / "in.rsp") +
                              Finished(2, 3, dir / "mine.shp"));
    EXPECT_NE(r.notes.find(":3: note: 'tc=300' lies outside 0 to 255"), std::string::npos)
        << r.notes;

    const RunResult program = Celcut(dir, rsp);
    ASSERT_EQ(program.exit_code, 0) << program.out;
    EXPECT_EQ(ReadFile(dir / "mine.shp"), ReadFile(dir / "out.shp"));
}

TEST(CelcutRun, AnErrorComesBackAsAValueAndTheRunLeavesNothingBehind) {
    TempDir dir;
    WriteFile(dir / "pic.pcx", PcxOf(TestPicture()));
    WriteText(dir / "mine.shp", "earlier");
    const std::string line2 = "sf=" + dir / "pic.pcx" + "; tl=0,0; br=40,5; tc=0";
    WriteText(dir / "in.rsp", "sf=" + dir / "pic.pcx" + "; tc=0\n" + line2 + "\n");
    const InProcess r = RunInProcess(dir / "in.rsp", dir / "mine.shp");
    EXPECT_EQ(r.error.code, 8);
    EXPECT_EQ(std::string(r.error.text), "CELCUT: " + dir / "in.rsp" +
                                             ":2: error: corner br=40,5 lies outside the 40 x 30 "
                                             "PCX picture '" +
                                             dir / "pic.pcx" + "' (x 0 to 39, y 0 to 29) | " +
                                             line2 + "\n");
    EXPECT_EQ(r.notes, "");
    // The earlier output stays, and no temporary file is left beside it.
    EXPECT_EQ(ReadFile(dir / "mine.shp"), Bytes({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"in.rsp", "mine.shp", "pic.pcx"}));

    // A second run in the same process starts afresh.
    WriteText(dir / "in.rsp", "sf=" + dir / "pic.pcx" + "; tc=0\n");
    EXPECT_EQ(RunInProcess(dir / "in.rsp", dir / "mine.shp").error.code, -1);
}

} // namespace

// IFF and GIF sources --------------------------------------------------------

// The picture that the library's decoders make of an IFF or GIF file, and the
// transparent colour that the file names.
struct Decoded {
    Picture picture;
    Bytes palette;
    int32_t transparent;
};

Decoded DecodeLikeCelcut(const Bytes &file, bool gif) {
    const int32_t n = int32_t(file.size());
    const uint32_t size =
        gif ? RAS_GIF_resolution(file.data(), n) : RAS_ILBM_resolution(file.data(), n);
    Decoded d{{int32_t(size >> 16), int32_t(size & 0xFFFF), {}}, Bytes(768), 0};
    d.picture.pixels.resize(size_t(d.picture.width) * size_t(d.picture.height));
    RAS_WINDOW w{d.picture.pixels.data(), d.picture.width - 1, d.picture.height - 1, nullptr,
                 nullptr};
    RAS_PANE pane{&w, 0, 0, w.x_max, w.y_max};
    if (gif) {
        Bytes work(RAS_GIF_WORK_SIZE);
        EXPECT_EQ(RAS_GIF_palette(file.data(), n, d.palette.data()), 0);
        d.transparent = RAS_GIF_draw(&pane, file.data(), n, work.data());
    } else {
        EXPECT_EQ(RAS_ILBM_palette(file.data(), n, d.palette.data()), 0);
        d.transparent = RAS_ILBM_draw(&pane, file.data(), n);
    }
    EXPECT_GE(d.transparent, 0);
    return d;
}

TEST(CelcutPictureSources, IlbmAndGifPicturesWrittenByNetpbm) {
    TempDir dir;
    const Picture p = TestPicture(41, 23); // odd width, every colour in the noise
    const Bytes palette = TestPalette();   // 256 distinct colours
    std::string ppm = "P6\n41 23\n255\n";
    for (uint8_t v : p.pixels) {
        ppm.append(reinterpret_cast<const char *>(&palette[3 * size_t(v)]), 3);
    }
    WriteText(dir / "pic.ppm", ppm);
    ASSERT_TRUE(Shell("ppmtoilbm -maxplanes 8 " + dir / "pic.ppm" + " > " + dir / "pic.lbm" +
                      " 2>/dev/null"));
    ASSERT_TRUE(Shell("ppmtogif " + dir / "pic.ppm" + " > " + dir / "pic.gif" + " 2>/dev/null"));

    for (const char *name : {"pic.lbm", "pic.gif"}) {
        SCOPED_TRACE(name);
        const bool gif = std::string(name).ends_with(".gif");
        const Decoded d = DecodeLikeCelcut(ReadFile(dir / name), gif);
        ASSERT_EQ(d.picture.width, 41);
        ASSERT_EQ(d.picture.height, 23);
        // The decoded indices stand for the source's colours.
        for (size_t i = 0; i < p.pixels.size(); i++) {
            for (size_t c = 0; c < 3; c++) {
                ASSERT_EQ(d.palette[3 * size_t(d.picture.pixels[i]) + c],
                          palette[3 * size_t(p.pixels[i]) + c] >> 2);
            }
        }
        // The first entry cuts with the file's own transparent colour, the
        // second with the one it gives, the third with that one again,
        // which stays in force.
        const std::string rsp = std::string("sf=") + name + "; tl=1,2; br=30,20; hs=3,4\n" +
                                "sf=" + name +
                                "; tl=5,5; br=40,22; tc=" + std::to_string(d.picture.pixels[0]) +
                                "\n" + "sf=" + name + "; tl=0,0; br=9,9\n";
        RunResult r = Celcut(dir, rsp);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(ReadFile(dir / "out.shp"),
                  TableOf({ShapeOf(d.picture, 1, 2, 30, 20, d.transparent, 3, 4),
                           ShapeOf(d.picture, 5, 5, 40, 22, d.picture.pixels[0]),
                           ShapeOf(d.picture, 0, 0, 9, 9, d.picture.pixels[0])},
                          {0, 1, 2}));
    }
}

// PNG sources ----------------------------------------------------------------

// A picture of n distinct colours (n at most 255, so that colour 255 is
// never among the palette's entries), as RGB pixels and as a PPM file.
struct RgbPicture41 {
    std::vector<Rgb> px;
    Bytes ppm;
};
RgbPicture41 FewColours(int n, int32_t width = 41, int32_t height = 23) {
    const Picture p = TestPicture(width, height);
    RgbPicture41 r;
    for (uint8_t v : p.pixels) {
        r.px.push_back(Distinct(v % n * 3 + 1));
    }
    r.ppm = PpmOf(width, height, r.px);
    return r;
}

// Compiles the whole of pic.png with tc=255, which no pixel has, and checks
// that the shape's pixels name, through its colour record, the 6-bit levels
// of the picture's colours.
void ExpectPngCutsItsColours(const TempDir &dir, const std::vector<Rgb> &px, int32_t width,
                             int32_t height) {
    RunOutput r = RunCapturingStderr({kCelcut, "in.rsp", "out.shp"}, dir.path);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const Bytes table = ReadFile(dir / "out.shp");
    ASSERT_EQ(RAS_shape_check(table.data(), int32_t(table.size()), 0), 0);
    Bytes pixels(size_t(width) * size_t(height), 255);
    RAS_WINDOW w{pixels.data(), width - 1, height - 1, nullptr, nullptr};
    const RAS_PANE pane{&w, 0, 0, width - 1, height - 1};
    RAS_shape_draw(&pane, table.data(), 0, 0, 0);
    Bytes palette(768, 0);
    RAS_shape_palette(table.data(), 0, palette.data());
    for (size_t i = 0; i < px.size(); i++) {
        const uint8_t v = pixels[i];
        ASSERT_NE(v, 255) << "pixel " << i;
        ASSERT_EQ((Rgb{palette[3 * v], palette[3 * v + 1], palette[3 * v + 2]}),
                  (Rgb{uint8_t(px[i].r >> 2), uint8_t(px[i].g >> 2), uint8_t(px[i].b >> 2)}))
            << "pixel " << i;
    }
}

TEST(CelcutPng, PalettedPicturesOfEveryDepthWrittenByImageMagickAndNetpbm) {
    const struct {
        const char *what;
        int colours;
        const char *command; // from pic.ppm to pic.png
    } cases[] = {
        {"8 bits, ImageMagick", 200, "convert pic.ppm PNG8:pic.png"},
        {"8 bits, netpbm", 100, "pnmtopng pic.ppm > pic.png"},
        {"4 bits, interlaced", 16, "pnmtopng -interlace pic.ppm > pic.png"},
        {"2 bits", 4, "pnmtopng pic.ppm > pic.png"},
        {"1 bit, interlaced", 2, "pnmtopng -interlace pic.ppm > pic.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RgbPicture41 pic = FewColours(c.colours);
        WriteFile(dir / "pic.ppm", pic.ppm);
        ASSERT_TRUE(Shell("cd " + dir.path + " && " + c.command + " 2>/dev/null"));
        WriteText(dir / "in.rsp", "sf=Pic.PNG; tc=255; sc\n");
        ExpectPngCutsItsColours(dir, pic.px, 41, 23);
    }
}

TEST(CelcutPng, RefusedPicturesAndTheNotes) {
    TempDir dir;
    const RgbPicture41 pic = FewColours(8);
    WriteFile(dir / "pic.ppm", pic.ppm);
    ASSERT_TRUE(Shell(
        "cd " + dir.path +
        " && convert pic.ppm PNG24:rgb.png && convert pic.ppm -depth 16 PNG48:deep.png"
        " && pnmtopng pic.ppm > pal.png && pnmtopng -transparent '=#" +
        [&] {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", pic.px[0].r, pic.px[0].g, pic.px[0].b);
            return std::string(hex);
        }() +
        "' pic.ppm > trns.png 2>/dev/null"));
    const Bytes whole = ReadFile(dir / "pal.png");
    WriteFile(dir / "short.png", Bytes(whole.begin(), whole.begin() + whole.size() / 2));
    WriteFile(dir / "gif.png", TinyGif(-1));
    const struct {
        const char *rsp;
        int exit_code;
        std::vector<std::string> err; // parts of standard error
    } cases[] = {
        {"sf=rgb.png; tc=0",
         14,
         {"PNG picture 'rgb.png' (", " bytes) cannot be decoded: it is a RGB picture of 24 bits "
                                     "per pixel, not a paletted one of at most 8 bits per pixel"}},
        {"sf=deep.png; tc=0", 14, {"it is a RGB picture of 48 bits per pixel, not a paletted"}},
        {"sf=short.png; tc=0", 14, {"PNG picture 'short.png' (", " bytes) cannot be decoded: "}},
        {"sf=pal.png",
         11,
         {"PNG picture 'pal.png' needs a transparent colour (tc=n): the transparency of a PNG "
          "picture is not taken as a transparent colour"}},
        {"sf=gif.png; tc=0",
         14,
         {"note: 'gif.png' begins with the signature of the kind 'GIF picture', while its name "
          "says 'PNG picture'; it is read as its name says",
          "error: PNG picture 'gif.png' ("}},
        {"sf=trns.png; tc=255",
         0,
         {"note: PNG picture 'trns.png' names colour ",
          " transparent (in its tRNS chunk), but it is cut with colour 255 as transparent; "
          "write tc="}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rsp);
        WriteText(dir / "in.rsp", std::string(c.rsp) + "\n");
        RunOutput r = RunCapturingStderr({kCelcut, "in.rsp", "out.shp"}, dir.path);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        if (c.exit_code > 0) {
            EXPECT_NE(r.out.find(kMessages[c.exit_code - 1]), std::string::npos) << r.out;
        }
        size_t at = 0;
        for (const std::string &part : c.err) {
            at = r.err.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << "\nin: " << r.err;
        }
    }

    // The tc= that the note names cuts with the transparent colour, without
    // a note.
    WriteText(dir / "in.rsp", "sf=trns.png; tc=255\n");
    RunOutput r = RunCapturingStderr({kCelcut, "in.rsp", "out.shp"}, dir.path);
    const size_t at = r.err.find("write tc=");
    ASSERT_NE(at, std::string::npos) << r.err;
    const int tc = std::atoi(r.err.c_str() + at + 9);
    WriteText(dir / "in.rsp", "sf=trns.png; tc=" + std::to_string(tc) + "\n");
    r = RunCapturingStderr({kCelcut, "in.rsp", "out.shp"}, dir.path);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
}

// Animation sources ----------------------------------------------------------

TEST(CelcutAnimation, FrameRangesFillConsecutiveEntriesAndPalettesCloseGroups) {
    TempDir dir;
    WriteFile(dir / "a.flc", Animation());
    // Frames 2 to 4 with their colours: frame 3 brings the second palette, so
    // the group of frame 2 closes there. The second line replays the
    // animation from its first frame, whose palette closes the group of
    // frames 3 and 4; it records nothing.
    RunResult r = Celcut(dir, "sf=a.flc; fn=2,4; tc=0; sc\nsf=A.FLC; fn=1,1; tc=0\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(r.out.ends_with(Finished(4, 4))) << r.out;

    Bytes first(768), second(768);
    for (size_t i = 0; i < 768; i++) { // the 8-bit levels that reduce to the 6-bit ones
        first[i] = uint8_t(AnimationPalette(false)[i] << 2);
        second[i] = uint8_t(AnimationPalette(true)[i] << 2);
    }
    Bytes group1, group2;
    Gather(group1, AnimationFrame(2), first, 0, 0, 23, 15, 0);
    Gather(group2, AnimationFrame(3), second, 0, 0, 23, 15, 0);
    Gather(group2, AnimationFrame(4), second, 0, 0, 23, 15, 0);
    auto whole = [](int32_t k) { return ShapeOf(AnimationFrame(k), 0, 0, 23, 15, 0); };
    EXPECT_EQ(ReadFile(dir / "out.shp"), ShapeTable({whole(2), ColourRecord(group1), whole(3),
                                                     whole(4), ColourRecord(group2), whole(1)},
                                                    {{0, 1}, {2, 4}, {3, 4}, {5, -1}}));
}

TEST(CelcutAnimation, RepeatedRangeSharesItsShapes) {
    TempDir dir;
    WriteFile(dir / "a.flc", Animation());
    RunResult r = Celcut(dir, "sf=a.flc; fn=1,2; tc=0; tl=2,2; br=20,12\n"
                              "sf=a.flc; fn=3,2; tc=0\n" // no frames: not an entry
                              "sf=a.flc; fn=1,2; tc=0; tl=2,2; br=20,12\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    auto cut = [](int32_t k) { return ShapeOf(AnimationFrame(k), 2, 2, 20, 12, 0); };
    EXPECT_EQ(ReadFile(dir / "out.shp"), TableOf({cut(1), cut(2)}, {0, 1, 0, 1}));
}
