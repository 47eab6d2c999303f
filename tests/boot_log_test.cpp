// The boot disk's log reader (dos/linux_tools/boot_log.h): files rebuilt
// from their frames, the console text around them, the end of the run, and
// the damaged frames it refuses.
#include "boot_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length is passed along with the pointer, so the reader gets exactly the bytes of text and
// needs no terminating zero. The tests below treat true as "the log could be read" and expect
// reason to be filled in on false.
bool Read(const std::string &text, BOOT_LOG *log, std::string *reason) {
    return ReadBootLog(reinterpret_cast<const uint8_t *>(text.data()), text.size(), log, reason);
}

TEST(BootLog, RebuildsFilesFromFramesAndKeepsTheConsoleText) {
    // The second WRITE announces 35 bytes and spreads them over two data lines, 32 on the first
    // and 3 on the second, so a frame's length counts across its lines.
    const std::string text = "SeaBIOS noise\n"
                             "@@QB START\n"
                             "probe: RD08.DLL\r\n"
                             "@@QB CREATE OUT.BIN\n"
                             "@@QB WRITE OUT.BIN 0 3\n"
                             "00FF7A\n"
                             "@@QB END\n"
                             "@@QB WRITE OUT.BIN 5 35\n"
                             "0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20\n"
                             "212223\n"
                             "@@QB END\n"
                             "@@QB CREATE TMP.TXT\n"
                             "@@QB WRITE TMP.TXT 0 1\n"
                             "41\n"
                             "@@QB END\n"
                             "@@QB DELETE TMP.TXT\n"
                             "done\n"
                             "@@QB EXIT 7\n"
                             "after the end\n";
    BOOT_LOG log;
    std::string reason;
    ASSERT_TRUE(Read(text, &log, &reason)) << reason;
    // Console text is kept from before START and between frames, with CR LF reduced to LF. Marker
    // lines, frame data and whatever follows EXIT are left out.
    EXPECT_EQ(log.console, "SeaBIOS noise\nprobe: RD08.DLL\ndone\n");
    // A deleted file keeps its place in the list and is only flagged, so TMP.TXT still counts
    // here.
    ASSERT_EQ(log.files.size(), 2u);
    EXPECT_EQ(log.files[0].name, "OUT.BIN");
    // The size is the end of the furthest write: offset 5 plus 35 bytes. The assertion also guards
    // the indexing below.
    ASSERT_EQ(log.files[0].bytes.size(), 40u);
    EXPECT_EQ(log.files[0].bytes[1], 0xFF);
    EXPECT_EQ(log.files[0].bytes[3], 0); // the gap before the second write
    EXPECT_EQ(log.files[0].bytes[5], 0x01);
    EXPECT_EQ(log.files[0].bytes[39], 0x23);
    EXPECT_TRUE(log.files[1].deleted);
    EXPECT_EQ(log.end, BOOT_LOG_END::EXIT);
    EXPECT_EQ(log.errorlevel, 7);
}

TEST(BootLog, TellsHowTheRunEnded) {
    BOOT_LOG log;
    std::string reason;
    // A run that failed is still a readable log: Read returns true and the outcome is found in
    // log.end.
    ASSERT_TRUE(Read("@@QB START\n@@QB FAIL cannot read the disk\n", &log, &reason));
    EXPECT_EQ(log.end, BOOT_LOG_END::FAIL);
    EXPECT_EQ(log.reason, "cannot read the disk");
    // Reusing log shows that a new read replaces the FAIL left by the first. A log cut off in
    // mid-line is accepted too.
    ASSERT_TRUE(Read("@@QB START\nhalf a li", &log, &reason));
    EXPECT_EQ(log.end, BOOT_LOG_END::NONE);
}

TEST(BootLog, RefusesDamagedFrames) {
    // Rows about a bad frame start with this valid CREATE, so that the missing file is not what
    // gets them refused.
    const std::string created = "@@QB CREATE A.BIN\n";
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"fewer bytes than announced", created + "@@QB WRITE A.BIN 0 3\n0011\n@@QB END\n"},
        {"more bytes than announced", created + "@@QB WRITE A.BIN 0 1\n0011\n@@QB END\n"},
        {"odd digits", created + "@@QB WRITE A.BIN 0 1\n001\n@@QB END\n"},
        {"not hexadecimal", created + "@@QB WRITE A.BIN 0 1\n0g\n@@QB END\n"},
        {"ends inside a frame", created + "@@QB WRITE A.BIN 0 1\n00\n"},
        {"another marker inside", created + "@@QB WRITE A.BIN 0 1\n@@QB EXIT 0\n"},
        {"never created", "@@QB WRITE B.BIN 0 1\n00\n@@QB END\n"},
        {"past the size limit", created + "@@QB WRITE A.BIN 67108864 1\n00\n@@QB END\n"},
        {"not a number", created + "@@QB WRITE A.BIN 0x10 1\n00\n@@QB END\n"},
        {"an errorlevel above 255", "@@QB EXIT 256\n"},
        {"an unknown marker", "@@QB HELLO\n"},
    };
    for (const auto &c : cases) {
        // Fresh for each row, so a reason left by an earlier row cannot satisfy the check below.
        BOOT_LOG log;
        std::string reason;
        EXPECT_FALSE(Read(c.text, &log, &reason)) << c.what;
        EXPECT_NE(reason.find("line "), std::string::npos) << c.what << ": " << reason;
    }
}

} // namespace
