// Response-file line reading and parsing, called directly.
#include "rsp_parse.h"
#include "sources.h"
#include "test_support.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The fields of a parsed record; members left out keep the parser's defaults.
struct Fields {
    // Stays empty in cases where the parser reaches no source token, because FreshEntry clears the
    // names beforehand.
    const char *name = "";
    int32_t tl_x = 0, tl_y = 0, br_x = 0, br_y = 0, hs_x = 0, hs_y = 0;
    // A transparent colour of -1 stands for "none given"; the other defaults are 0. The parser
    // must write these itself, since the record it is handed holds neither value.
    int32_t tc = -1, sc = 0, sn = 0, first = 0, last = 0;
};

// A record and the source name that the parser gives with it.
struct Parsed {
    RSP_ENTRY entry;
    RSP_NAME name;
};

// Every byte is set to 0x5A first, so a field the parser forgets to fill reads as 0x5A5A5A5A
// instead of passing as a default of 0 or -1. Both names are then made empty strings, because the
// parser leaves them alone when it reaches no source token and ExpectFields still compares one of
// them.
Parsed FreshEntry() {
    Parsed p;
    std::memset(&p, 0x5A, sizeof p);
    p.name.lower[0] = '\0';
    p.name.as_written[0] = '\0';
    return p;
}

// The parser works on a writable copy that ends right after its NUL, so the literals of the test
// tables stay as they are. The offsets it puts in detail count from the start of the text, which
// lets callers apply them to their own string.
int32_t Parse(const std::string &text, Parsed *parsed, RSP_DETAIL *detail = nullptr) {
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    return parse_rsp_entry(line.data(), &parsed->entry, &parsed->name, detail);
}

// Compares the lower-case name and eleven numbers. The record's source number is not looked at,
// nor is the name as written; other tests deal with those.
void ExpectFields(const Parsed &p, const Fields &f) {
    const RSP_ENTRY &e = p.entry;
    EXPECT_STREQ(p.name.lower, f.name);
    EXPECT_EQ(e.top_left_x, f.tl_x);
    EXPECT_EQ(e.top_left_y, f.tl_y);
    EXPECT_EQ(e.bottom_right_x, f.br_x);
    EXPECT_EQ(e.bottom_right_y, f.br_y);
    EXPECT_EQ(e.hot_spot_x, f.hs_x);
    EXPECT_EQ(e.hot_spot_y, f.hs_y);
    EXPECT_EQ(e.transparent_color, f.tc);
    EXPECT_EQ(e.save_colors, f.sc);
    EXPECT_EQ(e.shape_number, f.sn);
    EXPECT_EQ(e.first_frame, f.first);
    EXPECT_EQ(e.last_frame, f.last);
}

// The count is the parser's return value: the number of frames the line asks for, and 1 when it
// has no frame range.
struct EntryCase {
    const char *line;
    int32_t count;
    Fields fields;
};

// Entry lines that parse: their count and every field of the record.
const EntryCase kEntryCases[] = {
    {"sf=a.pcx", 1, {.name = "a.pcx"}},
    {"sf=a.pcx\n", 1, {.name = "a.pcx"}},
    {"SF=Dir/A.PCX; TL=1,2; BR=30,40; HS=-3,+4; TC=255; SC; SN=7",
     1,
     {.name = "dir/a.pcx",
      .tl_x = 1,
      .tl_y = 2,
      .br_x = 30,
      .br_y = 40,
      .hs_x = -3,
      .hs_y = 4,
      .tc = 255,
      .sc = -1,
      .sn = 7}},
    {"source_file=b.fli;top_left=1,2;bottom_right=3,4;hot_spot=5,6;transparent_color=7;"
     "save_colors;shape_number=8;frame_number=2,4",
     3,
     {.name = "b.fli",
      .tl_x = 1,
      .tl_y = 2,
      .br_x = 3,
      .br_y = 4,
      .hs_x = 5,
      .hs_y = 6,
      .tc = 7,
      .sc = -1,
      .sn = 8,
      .first = 2,
      .last = 4}},
    // Keywords match anywhere in the token, the first row of the table first.
    {"sf=a.pcx; xtl=3,4", 1, {.name = "a.pcx", .tl_x = 3, .tl_y = 4}},
    {"sf=a.pcx; hs=1,2 tc=5", 1, {.name = "a.pcx", .hs_x = 1, .hs_y = 2}},
    {"sf=a.pcx; tl=3,4 sn=2", 1, {.name = "a.pcx", .sn = 3}},
    {"sf=a.pcx; disc", 1, {.name = "a.pcx", .sc = -1}},
    // A token of white space ends the line.
    {"sf=a.pcx; ; tc=5", 1, {.name = "a.pcx"}},
    {"  ;sf=a.pcx; tc=5", 1, {}},
    {"tc=5; ; sf=a.pcx", 1, {.tc = 5}},
    // Blanks before ";" stay in the name.
    {"sf=a.pcx ;", 1, {.name = "a.pcx "}},
    {"sf=a.pcx;;tc=5", 1, {.name = "a.pcx", .tc = 5}},
    {"sf=a.pcx; tc=5 // sf=b.pcx", 1, {.name = "a.pcx", .tc = 5}},
    {"sf=a.pcx; sf=B.pcx", 1, {.name = "b.pcx"}},
    // Numbers.
    {"sf=a.pcx; tl=3, 4", 1, {.name = "a.pcx", .tl_x = 3, .tl_y = 4}},
    {"sf=a.pcx; br= -2147483648,2147483647",
     1,
     {.name = "a.pcx", .br_x = INT_MIN, .br_y = INT_MAX}},
    {"sf=a.pcx; tc=abc", 1, {.name = "a.pcx", .tc = 0}},
    {"sf=a.pcx; tc= -12x", 1, {.name = "a.pcx", .tc = -12}},
    {"sf=a.pcx; tc=99999999999", 1, {.name = "a.pcx", .tc = INT_MAX}},
    {"sf=a.pcx; tc=-99999999999", 1, {.name = "a.pcx", .tc = INT_MIN}},
    {"sf=a.pcx; sn=-1", 1, {.name = "a.pcx", .sn = -1}},
    // Frame ranges: the count is last - first + 1.
    {"sf=a.fli; fn=3,2", 0, {.name = "a.fli", .first = 3, .last = 2}},
    {"sf=a.pcx; fn=7,7", 1, {.name = "a.pcx", .first = 7, .last = 7}},
    {"sf=a.FLC; fn=0,65535", 65536, {.name = "a.flc", .last = 65535}},
    {"sf=a.fli; fn=65535,65535", 1, {.name = "a.fli", .first = 65535, .last = 65535}},
};

// Two results in the table look odd. In "tl=3,4 sn=2" the whole text is one token; the
// shape-number keyword wins over the corner, yet the number read is the one after the first "=",
// so sn becomes 3 and the corner stays 0,0. In "disc" the letters "sc" are enough to switch on
// save_colors, which is stored as -1.
TEST(RspParse, EntryLines) {
    for (const EntryCase &c : kEntryCases) {
        SCOPED_TRACE(c.line);
        Parsed e = FreshEntry();
        EXPECT_EQ(Parse(c.line, &e), c.count);
        ExpectFields(e, c.fields);
    }
}

// A count of 0 must come with no write at all, even if the line holds directives that are valid in
// themselves. Nor are bad tokens reported here: "bogus" is an error only on a line with a source.
// The stray flag separates ignored text from lines that are blank or just a comment.
TEST(RspParse, LinesWithoutSourceLeaveTheRecordUntouched) {
    const struct {
        const char *line;
        int32_t stray; // text besides blanks and ";" before the comment
    } cases[] = {
        {"", 0},
        {"\n", 0},
        {"   ", 0},
        {" ;; \t;\n", 0},
        {"// sf=a.pcx", 0},
        {"  // tl=0,0", 0},
        {"tl=0,0; br=5,5", 1},
        {"source_filename=a.pcx; tc=0", 1},
        {"s f=a.pcx", 1},
        {"bogus; tl=3", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        Parsed e = FreshEntry();
        // The copy is taken after the 0x5A fill, so the byte comparison below also notices a
        // default written into the record or a change to either name.
        const Parsed before = e;
        RSP_DETAIL d;
        EXPECT_EQ(Parse(c.line, &e, &d), 0);
        EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
        EXPECT_EQ(d.stray, c.stray);
        EXPECT_EQ(d.problem, RSP_PROBLEM_NONE);
    }
}

// The order of the frame checks shows in the cases. "fn=70000,1" on a .pcx is reported for its
// frame number, not for running backwards or for the file kind. "fn=5,3" would count 3 - 5 + 1 =
// -1 and is refused, while "fn=3,2" counts 0 and is accepted in EntryLines. In "fn=1,2; ;
// sf=a.fli" the blank token ends the line before the name, so no animation is known.
TEST(RspParse, RefusedLines) {
    const struct {
        const char *line;
        int32_t code;
        int32_t problem;
        const char *token; // the token named, from its first non-blank
    } cases[] = {
        {"sf=a.pcx; bogus", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_NO_KEYWORD, "bogus"},
        {"sf=a.pcx;  bogus ;tc=1", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_NO_KEYWORD, "bogus "},
        {"sf=a.pcx; tl=3", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_NEEDS_PAIR, "tl=3"},
        {"sf=a.pcx; tl=3 ,4", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_NEEDS_PAIR, "tl=3 ,4"},
        {"sf=a.pcx; tl=3,", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_NEEDS_PAIR, "tl=3,"},
        {"sf=a.pcx; hs=- 3,4", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_NEEDS_PAIR, "hs=- 3,4"},
        {"sf=a.pcx; br=2147483648,0", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_OUT_OF_RANGE,
         "br=2147483648,0"},
        {"sf=a.pcx; br=0,-2147483649", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_OUT_OF_RANGE,
         "br=0,-2147483649"},
        {"sf=a.pcx; sn=x", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_NEEDS_NUMBER, "sn=x"},
        {"sf=a.pcx; sn=2147483648", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_OUT_OF_RANGE,
         "sn=2147483648"},
        {"sf=a.pcx; fn=1", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_NEEDS_PAIR, "fn=1"},
        // Several frames are for animations only.
        {"sf=a.pcx; fn=1,2", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_NOT_ANIMATION, "fn=1,2"},
        {"fn=1,2; ; sf=a.fli", RSP_INVALID_DIRECTIVE, RSP_PROBLEM_NOT_ANIMATION, "fn=1,2"},
        // Frame numbers outside 0..65535, or a range that runs backwards by
        // more than one; the last frame-range token is named.
        {"sf=a.fli; fn=-1,1", RSP_BAD_FRAME_RANGE, RSP_PROBLEM_FRAME_NUMBER, "fn=-1,1"},
        {"sf=a.fli; fn=1,65536", RSP_BAD_FRAME_RANGE, RSP_PROBLEM_FRAME_NUMBER, "fn=1,65536"},
        {"sf=a.pcx; fn=70000,1", RSP_BAD_FRAME_RANGE, RSP_PROBLEM_FRAME_NUMBER, "fn=70000,1"},
        {"sf=a.fli; fn=1,1; FN=5,3", RSP_BAD_FRAME_RANGE, RSP_PROBLEM_FRAMES_BACKWARD, "FN=5,3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        Parsed e = FreshEntry();
        RSP_DETAIL d;
        EXPECT_EQ(Parse(c.line, &e, &d), c.code);
        EXPECT_EQ(d.problem, c.problem);
        // The string built below reads straight from the literal at this offset, so a bad position
        // has to end the test here.
        ASSERT_GE(d.token, 0);
        ASSERT_LE(size_t(d.token) + size_t(d.token_length), std::strlen(c.line));
        EXPECT_EQ(std::string(c.line + d.token, size_t(d.token_length)), c.token);
    }
}

// Facts told about lines that are accepted. When a colour is given more than once the last token
// is reported, spelled as in the line and without the line feed.
TEST(RspParse, DetailOfEntryLines) {
    const struct {
        const char *line;
        int32_t stop;   // where the token of white space begins, or -1
        const char *tc; // the last transparent-colour token, or null
    } cases[] = {
        {"sf=a.pcx", -1, nullptr},
        {"sf=a.pcx; tc=300 ;TC=-1\n", -1, "TC=-1"},
        {"sf=a.pcx; tc=5;  ; tc=6", 15, "tc=5"},
        {"tc=5; \t; sf=a.pcx", 5, "tc=5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        Parsed e = FreshEntry();
        RSP_DETAIL d;
        EXPECT_EQ(Parse(c.line, &e, &d), 1);
        EXPECT_EQ(d.problem, RSP_PROBLEM_NONE);
        EXPECT_EQ(d.stray, 0);
        // The offset is that of the first blank after the semicolon. In "sf=a.pcx; tc=5;  ; tc=6"
        // the second semicolon is at 14, so the stop is 15, and the later "tc=6" is not seen.
        EXPECT_EQ(d.stop, c.stop);
        if (!c.tc) {
            // Absence needs -1 because 0 is a real position: the last case has its colour token at
            // the very start.
            EXPECT_EQ(d.tc_token, -1);
        } else {
            ASSERT_GE(d.tc_token, 0);
            EXPECT_EQ(std::string(c.line + d.tc_token, size_t(d.tc_length)), c.tc);
        }
    }
}

// Both spellings keep the blank before the semicolon; they differ only in letter case.
TEST(RspParse, GivesTheSourceNameAsWritten) {
    Parsed e = FreshEntry();
    EXPECT_EQ(Parse("tc=1; SF=Dir/Mixed.PCX ; // X", &e), 1);
    EXPECT_STREQ(e.name.lower, "dir/mixed.pcx ");
    EXPECT_STREQ(e.name.as_written, "Dir/Mixed.PCX ");

    // No source token reached: the name is left alone.
    std::strcpy(e.name.lower, "unchanged");
    // Non-empty text is planted so that even clearing a name would be noticed.
    std::strcpy(e.name.as_written, "Unchanged");
    // The result is still 1, so a positive count alone does not tell the caller that a name was
    // stored.
    EXPECT_EQ(Parse("tc=1; ; SF=a.pcx", &e), 1);
    EXPECT_STREQ(e.name.lower, "unchanged");
    EXPECT_STREQ(e.name.as_written, "Unchanged");
}

// The ending must include the dot and be the last thing in the name, in any letter case. "pcx"
// alone therefore has no kind, and neither has "a.pcx " with the trailing blank that the parser
// keeps.
TEST(RspParse, SourceKindsByTheNamesEnding) {
    using K = PICTURE_KIND;
    const struct {
        const char *name;
        K kind;
    } cases[] = {
        {"a.lbm", K::IFF},      {"A.PCX", K::PCX}, {".pcx", K::PCX},       {"dir.x/b.Gif", K::GIF},
        {"c.shp", K::SHAPES},   {"d.FLI", K::FLI}, {"e.flc", K::FLC},      {"f.Png", K::PNG},
        {"pcx", K::UNKNOWN},    {"", K::UNKNOWN},  {"a.pcx ", K::UNKNOWN}, {"a.bmp", K::UNKNOWN},
        {"a.pcxx", K::UNKNOWN},
    };
    for (const auto &c : cases) {
        const SOURCE_KIND *kind = source_kind(c.name);
        // A name of no known kind may come back as a null pointer, which counts as UNKNOWN here.
        EXPECT_EQ(kind ? kind->kind : K::UNKNOWN, c.kind) << c.name;
        if (kind) {
            EXPECT_EQ(kind->animation, c.kind == K::FLI || c.kind == K::FLC) << c.name;
        }
    }
}

// Equal records must have equal keys, and a difference in any one field must make them unequal.
// Nothing is asked of the keys of unequal records, so keys may collide and a match still needs the
// full comparison.
TEST(RspParse, EqualRecordsAskForTheSameShape) {
    Parsed e = FreshEntry(), f = FreshEntry();
    ASSERT_EQ(Parse("sf=Dir/A.pcx; tl=1,2; br=3,4; hs=5,6; tc=7; sc; sn=8; fn=9,9", &e), 1);
    ASSERT_EQ(Parse("SF=DIR/a.PCX; TL=1,2; BR=3,4; HS=5,6; TC=7; SC; SN=8; FN=9,9", &f), 1);
    EXPECT_STREQ(e.name.lower, f.name.lower); // one name, whatever its case
    RSP_ENTRY a = e.entry;
    a.source = 3; // the number the compile loop gives the name
    // Two records that were never filled would also compare equal, so a first and a last field are
    // checked for their parsed values.
    EXPECT_EQ(a.top_left_x, 1);
    EXPECT_EQ(a.last_frame, 9);
    RSP_ENTRY b = f.entry;
    b.source = 3;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(rsp_entry_key(&a), rsp_entry_key(&b));

    // Member pointers let the loop change one field at a time; a field left out of the comparison
    // shows up by its index. A new field of the record belongs in this list too.
    int32_t RSP_ENTRY::*fields[] = {
        &RSP_ENTRY::top_left_x,        &RSP_ENTRY::top_left_y,  &RSP_ENTRY::bottom_right_x,
        &RSP_ENTRY::bottom_right_y,    &RSP_ENTRY::hot_spot_x,  &RSP_ENTRY::hot_spot_y,
        &RSP_ENTRY::transparent_color, &RSP_ENTRY::save_colors, &RSP_ENTRY::shape_number,
        &RSP_ENTRY::first_frame,       &RSP_ENTRY::last_frame,
    };
    for (size_t i = 0; i < std::size(fields); i++) {
        RSP_ENTRY c = a;
        c.*fields[i] += 1;
        EXPECT_FALSE(a == c) << "field " << i;
    }
    // The source number is tested apart from the list: the same settings on another picture are
    // another shape.
    RSP_ENTRY d = a;
    d.source = 4;
    EXPECT_FALSE(a == d);
}

// Splits data into lines from memory and from a file; both must agree.
std::vector<std::string> ReadLines(const std::string &data) {
    std::vector<std::string> from_memory, from_file;
    char line[RSP_LINE_SIZE];
    // With a null file the reader takes its bytes from the memory block; the second reader below
    // is set up the other way round.
    RSP_READER memory{nullptr, reinterpret_cast<const uint8_t *>(data.data()), data.size(), 0};
    while (rsp_read_line(&memory, line)) {
        from_memory.emplace_back(line);
    }
    // Line feeds are counted in the raw data, not in the strings returned. An overlong line gives
    // two strings but one feed, and a feed that follows a NUL is counted although the returned
    // string lacks it.
    EXPECT_EQ(memory.line_feeds, size_t(std::count(data.begin(), data.end(), '\n')));
    // The temporary file is opened in binary mode, so carriage returns reach the reader unchanged.
    FILE *f = std::tmpfile();
    std::fwrite(data.data(), 1, data.size(), f);
    // Switching a stream from writing to reading requires a repositioning call, and the reader has
    // to begin at the first byte.
    std::rewind(f);
    RSP_READER file{f, nullptr, 0, 0};
    while (rsp_read_line(&file, line)) {
        from_file.emplace_back(line);
    }
    std::fclose(f);
    EXPECT_EQ(from_memory, from_file);
    return from_memory;
}

TEST(RspReadLine, SplitsLikeTextModeFgets) {
    using Lines = std::vector<std::string>;
    // These lengths sit at the limit of 254 characters per read. With 254 the line feed is left
    // for the next read; with 253 and "\r\n" the pair shrinks to one character first, so all of it
    // fits. A carriage return that is not directly before a line feed is kept.
    const std::string x253(253, 'x'), x254(254, 'x');
    const struct {
        std::string data;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a\nb", {"a\n", "b"}},
        {"\n\n", {"\n", "\n"}},
        {"a\r\nb\r\n", {"a\n", "b\n"}},
        {"a\rb\n\r", {"a\rb\n", "\r"}},
        {x254 + "\n", {x254, "\n"}},
        {x253 + "\r\n", {x253 + "\n"}},
        {x254 + "sf=a.pcx\n", {x254, "sf=a.pcx\n"}},
        // A NUL ends the string but not the read.
        {std::string("ab\0cd\nef", 8), {"ab", "ef"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReadLines(c.data), c.lines) << c.data;
    }
}

TEST(RspReadLine, SecondPartOfALongLineIsAnEntryOfItsOwn) {
    // The 250 blanks and "tc=5" make exactly 254 characters, so the first read stops just before
    // "sf=". That part has no source and gives 0; the rest parses as a full entry whose colour is
    // 9.
    const std::string data = std::string(250, ' ') + "tc=5sf=b.pcx; tc=9\n";
    RSP_READER reader{nullptr, reinterpret_cast<const uint8_t *>(data.data()), data.size(), 0};
    char line[RSP_LINE_SIZE];
    Parsed e = FreshEntry();
    ASSERT_TRUE(rsp_read_line(&reader, line));
    EXPECT_EQ(parse_rsp_entry(line, &e.entry, &e.name), 0);
    EXPECT_EQ(reader.line_feeds, 0u); // both parts are on line 1
    ASSERT_TRUE(rsp_read_line(&reader, line));
    EXPECT_EQ(parse_rsp_entry(line, &e.entry, &e.name), 1);
    ExpectFields(e, {.name = "b.pcx", .tc = 9});
    // The count rises only once the part that holds the line feed is read, so both parts can be
    // reported under the same line number.
    EXPECT_EQ(reader.line_feeds, 1u);
    EXPECT_FALSE(rsp_read_line(&reader, line));
}

} // namespace
