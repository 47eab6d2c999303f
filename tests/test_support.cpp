/*
 * Builds and checks the raw material of the tests: scratch files, child processes, pixel buffers
 * with exact bounds, PCX, PPM and shape-table bytes, and pictures of the simulated screen. Byte
 * images are put together in memory as Bytes, so a test can hand them to the library or write them
 * out for a tool run through RunProcess. Both public run functions share that one routine and
 * differ only in whether standard error is piped. Helpers that meet a bad picture or shape record
 * a gtest failure and return an empty or zero result, so their callers carry on.
 */
#include "test_support.h"

#include "hw.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <png.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// mkdtemp replaces the X's inside the string itself, so path is taken from tmpl only afterwards. A
// constructor has no result to report through, hence the abort.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rastest.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::abort();
    }
    path = tmpl;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// A file that cannot be opened reads as empty, so the caller cannot tell it from one of zero
// length.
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

namespace {

// Runs argv[0] in cwd with standard input from /dev/null and standard output
// (and standard error too when err is not null) read into the strings until
// the child closes them. The pipes are drained together, so that a child
// that fills one never waits for the other to be read.
int RunProcess(const std::vector<std::string> &argv, const std::string &cwd, std::string *out,
               std::string *err) {
    // The -1 entries matter when err is null: poll ignores negative descriptors, so the second
    // slot can stay in fds unused.
    int pipes[2][2] = {{-1, -1}, {-1, -1}};
    const int streams = err ? 2 : 1;
    for (int i = 0; i < streams; i++) {
        if (pipe(pipes[i]) != 0) {
            for (int j = 0; j < i; j++) {
                close(pipes[j][0]);
                close(pipes[j][1]);
            }
            return -1;
        }
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Pipe 0 becomes descriptor 1 and pipe 1 descriptor 2. The pipe's own descriptors are then
        // closed, leaving the standard streams as the child's write ends.
        for (int i = 0; i < streams; i++) {
            dup2(pipes[i][1], 1 + i);
            close(pipes[i][0]);
            close(pipes[i][1]);
        }
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        // Changing directory comes before execv, so a relative argv[0] is looked up from cwd. PATH
        // is not searched.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        std::vector<char *> args;
        for (const std::string &a : argv) {
            args.push_back(const_cast<char *>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails; the caller sees exit code 127. _exit avoids flushing
        // stdio buffers and running exit handlers that the fork copied from the test process.
        _exit(127);
    }
    pollfd fds[2] = {{pipes[0][0], POLLIN, 0}, {pipes[1][0], POLLIN, 0}};
    std::string *texts[2] = {out, err};
    for (int i = 0; i < streams; i++) {
        // The parent has to drop its write ends, or read would never report end of file and the
        // loop below would not finish.
        close(pipes[i][1]);
    }
    int open_pipes = streams;
    while (open_pipes > 0) {
        if (poll(fds, nfds_t(streams), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < streams; i++) {
            // A pipe closed with nothing left in it may report POLLHUP without POLLIN; it must
            // still be read, since the read returning 0 is what retires it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // A negative descriptor takes the pipe out of later polls while the other one is
                // still draining.
                fds[i].fd = -1;
                open_pipes--;
            }
        }
    }
    // Finds something to close only when poll failed and the loop broke off early.
    for (int i = 0; i < streams; i++) {
        if (fds[i].fd >= 0) {
            close(fds[i].fd);
        }
    }
    int status = 0;
    // Waiting comes after the draining, because a child blocked on a full pipe would never exit.
    // Death by a signal gives -1.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

RunResult Run(const std::vector<std::string> &argv, const std::string &cwd) {
    RunResult result{-1, ""};
    result.exit_code = RunProcess(argv, cwd, &result.out, nullptr);
    return result;
}

RunOutput RunCapturingStderr(const std::vector<std::string> &argv, const std::string &cwd) {
    RunOutput result{-1, "", ""};
    result.exit_code = RunProcess(argv, cwd, &result.out, &result.err);
    return result;
}

bool Shell(const std::string &command) {
    return std::system(command.c_str()) == 0;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

std::unique_ptr<uint8_t[]> HeapCopy(const Bytes &b, size_t n) {
    auto p = std::make_unique<uint8_t[]>(n);
    // The test for 0 keeps memcpy away from the null pointer an empty vector may hold; make_unique
    // has already zeroed the block.
    if (n > 0 && n <= b.size()) {
        std::memcpy(p.get(), b.data(), n);
    }
    return p;
}

std::unique_ptr<uint8_t[]> HeapCopy(const Bytes &b) {
    return HeapCopy(b, b.size());
}

// Members are initialised in the order of their declaration, so width and height are set before
// size() uses them. The window holds inclusive maxima: a width of 0 gives x_max -1, which ClipOf
// answers with RAS_NO_PIXELS.
TestWindow::TestWindow(int32_t w, int32_t h, uint8_t fill)
    : width(w), height(h),
      pixels(new uint8_t[size()]), window{pixels.get(), w - 1, h - 1, nullptr, nullptr} {
    std::memset(pixels.get(), fill, size());
}

HugeWindow::HugeWindow(int64_t w, int64_t h) : width(w), height(h) {
    const uint64_t bytes = uint64_t(w) * uint64_t(h);
    // Rounded up to whole periods: 40000 x 40000 is 1,600,000,000 bytes, a little over 95 periods,
    // so 96 blocks are mapped.
    const uint64_t blocks = (bytes + kPeriod - 1) / kPeriod;
    // Compared by division, since blocks * kPeriod might not fit size_t on a 32-bit host.
    if (blocks > SIZE_MAX / kPeriod) {
        return;
    }
    const int fd = memfd_create("rastest-huge-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(kPeriod)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return;
    }
    reserved = size_t(blocks * kPeriod);
    // Reserving the whole range first gives MAP_FIXED below addresses that belong to this object;
    // it would silently replace whatever else was mapped there.
    void *range =
        mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) {
        close(fd);
        reserved = 0;
        return;
    }
    pixels = static_cast<uint8_t *>(range);
    ok = true;
    // MAP_SHARED on the same file offset is what makes the blocks alias each other. The first
    // mapping that fails ends the loop with ok false, and the destructor still releases the range.
    for (size_t at = 0; at < reserved && ok; at += kPeriod) {
        ok = mmap(pixels + at, kPeriod, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) ==
             pixels + at;
    }
    // The mappings keep the memory alive without the descriptor.
    close(fd);
    window = RAS_WINDOW{pixels, int32_t(w - 1), int32_t(h - 1), nullptr, nullptr};
}

HugeWindow::~HugeWindow() {
    if (pixels) {
        munmap(pixels, reserved);
    }
}

// The casts wrap each channel: entry 40 with red_offset 250 is (34, 215, 24), from 290, 215 and
// 280.
Bytes TestColours(int entries, uint8_t red_offset) {
    Bytes t;
    for (int i = 0; i < entries; i++) {
        t.insert(t.end(), {uint8_t(i + red_offset), uint8_t(255 - i), uint8_t(i * 7)});
    }
    return t;
}

Bytes PpmOf(int32_t width, int32_t height, const std::vector<Rgb> &px) {
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    for (const Rgb &c : px) {
        ppm.insert(ppm.end(), {c.r, c.g, c.b});
    }
    return ppm;
}

Bytes MakePcx(int32_t width, int32_t height, const uint8_t *pixels, const uint8_t *palette768,
              int32_t bytes_per_line, uint16_t min_x, uint16_t min_y) {
    if (bytes_per_line == 0) {
        // Rounds up to even: a width of 5 gives 6, a width of 6 stays 6.
        bytes_per_line = (width + 1) & ~1;
    }
    Bytes out(128, 0);
    out[0] = 10; // manufacturer
    out[1] = 5;  // version
    out[2] = 1;  // run-length encoded
    out[3] = 8;  // bits per pixel
    PutLE16(out.data() + 4, min_x);
    PutLE16(out.data() + 6, min_y);
    // The header stores the last column and row, not the size, so min_x 10 with width 5 gives 14.
    PutLE16(out.data() + 8, uint16_t(min_x + width - 1));
    PutLE16(out.data() + 10, uint16_t(min_y + height - 1));
    PutLE16(out.data() + 12, 72);
    PutLE16(out.data() + 14, 72);
    out[65] = 1; // planes
    PutLE16(out.data() + 66, uint32_t(bytes_per_line));
    PutLE16(out.data() + 68, 1);
    Bytes line(size_t(bytes_per_line), 0);
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < bytes_per_line; x++) {
            line[size_t(x)] = x < width ? pixels[size_t(y) * size_t(width) + size_t(x)] : 0;
        }
        // Runs are cut at the end of each line, padding included, so none spans two lines.
        for (int32_t x = 0; x < bytes_per_line;) {
            uint8_t v = line[size_t(x)];
            int32_t n = 1;
            while (x + n < bytes_per_line && n < 63 && line[size_t(x + n)] == v) {
                n++;
            }
            // A byte with both top bits set reads as a count, so a lone 0xC5 must be written as C1
            // C5, while a lone 0x07 stands bare. The count has six bits, hence the limit of 63:
            // seventy 0x07 bytes become FF 07 C7 07.
            if (n > 1 || v >= 0xC0) {
                out.push_back(uint8_t(0xC0 | n));
            }
            out.push_back(v);
            x += n;
        }
    }
    // The marker byte 12 goes right before the palette; readers look for it 769 bytes from the end
    // of the file.
    out.push_back(12);
    out.insert(out.end(), palette768, palette768 + 768);
    return out;
}

Bytes ShapeRecord(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y, const Bytes &rows,
                  uint32_t bounds, uint32_t origin) {
    Bytes out;
    for (uint32_t v :
         {bounds, origin, uint32_t(min_x), uint32_t(min_y), uint32_t(max_x), uint32_t(max_y)}) {
        AppendLE32(out, v);
    }
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

Bytes ColourRecord(const Bytes &items) {
    Bytes out;
    // The count is of whole 4-byte items, so 8 bytes give 2.
    AppendLE32(out, uint32_t(items.size() / 4));
    AppendBytes(out, items);
    return out;
}

std::vector<uint32_t> BlockOffsets(const std::vector<Bytes> &blocks, size_t entries) {
    std::vector<uint32_t> at;
    // The blocks start after 8 leading bytes and 8 bytes per entry. With 2 entries and blocks of
    // 30 and 12 bytes, the offsets are 24 and 54.
    uint32_t next = uint32_t(8 + 8 * entries);
    for (const Bytes &b : blocks) {
        at.push_back(next);
        next += uint32_t(b.size());
    }
    return at;
}

Bytes ShapeTable(const std::vector<Bytes> &blocks,
                 const std::vector<std::pair<int, int>> &entries) {
    Bytes out{'1', '.', '1', '0'};
    AppendLE32(out, uint32_t(entries.size()));
    const std::vector<uint32_t> at = BlockOffsets(blocks, entries.size());
    for (auto [shape, colours] : entries) {
        AppendLE32(out, at[size_t(shape)]);
        // Offset 0 can stand for no colour record because no block starts below 8. Entries may
        // share a block, as they only refer to it by index.
        AppendLE32(out, colours < 0 ? 0 : at[size_t(colours)]);
    }
    for (const Bytes &b : blocks) {
        AppendBytes(out, b);
    }
    return out;
}

Bytes ScanShape(const RAS_PANE &pane, int32_t transparent, int32_t hot_x, int32_t hot_y) {
    const int32_t size = RAS_shape_scan(&pane, transparent, hot_x, hot_y, nullptr);
    EXPECT_GE(size, RAS_SHAPE_HEADER);
    // EXPECT_GE does not stop the function, so this return keeps a negative result from becoming a
    // huge buffer size.
    if (size < RAS_SHAPE_HEADER) {
        return {};
    }
    Bytes shape(static_cast<size_t>(size));
    EXPECT_EQ(RAS_shape_scan(&pane, transparent, hot_x, hot_y, shape.data()), size);
    return shape;
}

void Out(uint16_t port, uint8_t index, uint8_t value) {
    // The index goes in the low byte and the value in the high one: index 2 with value 0x0F is
    // sent as 0x0F02.
    hw_out16(port, uint16_t(index | value << 8));
}

RgbPicture ReadPng(const std::string &path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    RgbPicture picture;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << path << ": " << png.message;
        return picture;
    }
    // Set after the header is read, because that step fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it.
    png.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, picture.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << png.message;
        png_image_free(&png);
        return RgbPicture{};
    }
    picture.width = png.width;
    picture.height = png.height;
    return picture;
}

size_t SavedScreenMismatches(const uint8_t *pixels, int32_t width, int32_t height) {
    TempDir dir;
    const std::string path = dir / "screen.png";
    EXPECT_TRUE(SimSaveScreen(path.c_str()));
    const RgbPicture screen = ReadPng(path);
    EXPECT_EQ(screen.width, uint32_t(width));
    EXPECT_EQ(screen.height, uint32_t(height));
    // The failure is already recorded; returning here keeps the loop from indexing past a smaller
    // picture.
    if (screen.width != uint32_t(width) || screen.height != uint32_t(height)) {
        return 0;
    }
    size_t bad = 0;
    for (size_t p = 0; p < size_t(width) * size_t(height); p++) {
        uint8_t dac[3];
        SimDacEntry(pixels[p], dac);
        for (size_t c = 0; c < 3; c++) {
            // Repeating the top bits at the bottom spreads 0 to 63 over the full 0 to 255: 32
            // becomes 130 and 63 becomes 255.
            bad += screen.rgb[3 * p + c] != uint8_t(dac[c] << 2 | dac[c] >> 4);
        }
    }
    return bad;
}

std::string Describe(const SimWindowMap &m) {
    char text[96];
    std::snprintf(text, sizeof text, "write %05X %05X read %05X %05X", m.write_base[0],
                  m.write_base[1], m.read_base[0], m.read_base[1]);
    return text;
}

std::string Describe(const SimScreen &s) {
    char text[128];
    // Graphics mode and an unblanked screen are left unsaid; only their opposites add a word in
    // front of the size.
    std::snprintf(text, sizeof text, "%s%s %dx%d pitch %u start %u", s.graphics ? "" : "text ",
                  s.blanked ? "blanked " : "", s.width, s.height, s.pitch, s.start);
    return text;
}
