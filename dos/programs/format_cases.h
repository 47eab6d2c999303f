// format_cases.h - printf cases and the text each must give. RTTEST runs
// them through snprintf on DOS and the suite through the runtime's
// formatting engine on Linux (where the host's snprintf must agree too), at
// both word sizes: every value fits the smallest type its conversion takes.
//
// FORMAT_CASES(X) calls X(expected, format, arguments...) once per case.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define FORMAT_CASES(X)                                                                            \
    X("42|-7|0|4294967295", "%d|%i|%u|%u", 42, -7, 0u, 4294967295u)                                \
    X("-2147483648|2147483647", "%d|%i", int(INT32_MIN), int(INT32_MAX))                           \
    X("[   42][42   ][00042][-0042][  -42]", "[%5d][%-5d][%05d][%05d][%5d]", 42, 42, 42, -42, -42) \
    X("[007][   007][][    ]", "[%.3d][%6.3d][%.0d][%4.0u]", 7, 7, 0, 0u)                          \
    X("+5| 5|-5|+0", "%+d|% d|%+d|%+i", 5, 5, -5, 0)                                               \
    X("ff|FF|0xff|0XFF|0|17|017|0", "%x|%X|%#x|%#X|%#x|%o|%#o|%#o", 255u, 255u, 255u, 255u, 0u,    \
      15u, 15u, 0u)                                                                                \
    X("[0x001f][    1f][1f    ][0001F]", "[%#06x][%6x][%-6x][%05X]", 31u, 31u, 31u, 31u)           \
    X("-9223372036854775808|18446744073709551615|ffffffffffffffff", "%lld|%llu|%llx",              \
      (long long)INT64_MIN, (unsigned long long)UINT64_MAX, (unsigned long long)UINT64_MAX)        \
    X("-2147483647|4000000000|123|-5", "%ld|%lu|%zu|%hhd", -2147483647L, 4000000000ul,             \
      size_t(123), (signed char)-5)                                                                \
    X("200|65535|-300", "%hhu|%hu|%hd", (unsigned char)200, (unsigned short)65535, (short)-300)    \
    X("[A][  B][C  ]", "[%c][%3c][%-3c]", 'A', 'B', 'C')                                           \
    X("[abc][   abc][abc   ][ab][]", "[%s][%6s][%-6s][%.2s][%s]", "abc", "abc", "abc", "abc", "")  \
    X("[   7][7   ][ab][abc]", "[%*d][%*d][%.*s][%.*s]", 4, 7, -4, 7, 2, "abc", -1, "abc")         \
    X("100%|%|0x1234|  0x1234", "%d%%|%%|%p|%8p", 100, (void *)0x1234, (void *)0x1234)
