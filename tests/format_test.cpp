// The DOS runtime's printf engine (dos/platform/libc/format.h) on the cases
// RTTEST also runs on DOS; the host's snprintf must give the same texts.
#include "format.h"
#include "format_cases.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Engine(const char *format, va_list arguments) {
    char text[256];
    const size_t length = format_to_buffer(text, sizeof text, format, arguments);
    EXPECT_EQ(length, strlen(text));
    return text;
}

__attribute__((format(printf, 1, 2))) std::string Format(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = Engine(format, arguments);
    va_end(arguments);
    return text;
}

__attribute__((format(printf, 1, 2))) std::string Host(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char text[256];
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// Without the format check, for what printf itself would refuse.
std::string Unchecked(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = Engine(format, arguments);
    va_end(arguments);
    return text;
}

size_t Into(char *text, size_t size, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const size_t length = format_to_buffer(text, size, format, arguments);
    va_end(arguments);
    return length;
}

TEST(Format, CasesGiveTheirText) {
#define FORMAT_CASE(expected, ...)                                                                 \
    EXPECT_EQ(Format(__VA_ARGS__), expected) << #__VA_ARGS__;                                      \
    EXPECT_EQ(Host(__VA_ARGS__), expected) << "the host differs: " #__VA_ARGS__;
    FORMAT_CASES(FORMAT_CASE)
#undef FORMAT_CASE
}

// The whole length is counted whatever the buffer holds, the text is cut
// with its zero inside the buffer, and a buffer of 0 is never touched.
TEST(Format, CutsToTheBufferAndCountsEverything) {
    char text[8] = "xxxxxxx";
    EXPECT_EQ(Into(text, 5, "%d", 123456), 6u);
    EXPECT_STREQ(text, "1234");
    EXPECT_EQ(text[5], 'x');
    EXPECT_EQ(Into(text, 1, "%s", "abc"), 3u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(Into(nullptr, 0, "%05d|%s", 1, "abc"), 9u);
}

// No floating point: such conversions, n and unknown ones stay as written
// and take no argument; a format cut after % keeps the %.
TEST(Format, WritesUnknownConversionsAsTheyStand) {
    EXPECT_EQ(Unchecked("%f|%5.2e|%q|%d", 7), "%f|%5.2e|%q|7");
    EXPECT_EQ(Unchecked("%s|%", static_cast<const char *>(nullptr)), "(null)|%");
    EXPECT_EQ(Unchecked("%-5"), "%-5");
}

} // namespace
