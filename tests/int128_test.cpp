// Tests of the tests' own 128-bit integer: every operator against the
// compiler's __int128 where the target has one (64-bit targets), on values
// at the ends of the range and random ones of every size; at every word
// size, a few identities that need no oracle.
#include "int128.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Checks Int128 first against results known by arithmetic, then, where the compiler has a 128-bit
// type, against that type. In the second test each operation runs twice, once on native values and
// once on their Int128 copies, and From turns a native result into an Int128 so that the two can
// be compared.
TEST(Int128, Identities) {
    const Int128 big = Int128(1) << 100;
    EXPECT_EQ(big / (Int128(1) << 40), Int128(1) << 60);
    EXPECT_EQ((big + 7) % (Int128(1) << 40), Int128(7));
    EXPECT_EQ(-big / 3 * 3 + (-big % 3), -big);
    EXPECT_EQ(Int128(INT64_MIN) * INT64_MIN, Int128(1) << 126);
    // The carry out of the low 64 bits must reach the high half; a sign-extended UINT64_MAX would
    // give 0 here.
    EXPECT_EQ(Int128(UINT64_MAX) + 1, Int128(1) << 64);
    EXPECT_EQ(-Int128(1) >> 100, Int128(-1));
    EXPECT_EQ(Int128(-7) / 2, Int128(-3)); // toward zero
    EXPECT_EQ(int64_t(Int128(-5)), -5);
    EXPECT_EQ(static_cast<uint32_t>(-(Int128(1) << 64) - 1), UINT32_MAX);
    EXPECT_LT(-big, Int128(0));
    EXPECT_GT(big, Int128(INT64_MAX));
}

#ifdef __SIZEOF_INT128__
using Native = __int128;

// Fills the two halves directly, so the expected values do not depend on the operators under test.
Int128 From(Native v) {
    Int128 r;
    r.hi = uint64_t(static_cast<unsigned __int128>(v) >> 64);
    r.lo = uint64_t(v);
    return r;
}

TEST(Int128, MatchesNative) {
    std::vector<Native> values = {0,
                                  1,
                                  -1,
                                  2,
                                  -2,
                                  65535,
                                  65536,
                                  -65536,
                                  INT64_MAX,
                                  INT64_MIN,
                                  Native(UINT64_MAX),
                                  -Native(UINT64_MAX)};
    const Native max = Native(~static_cast<unsigned __int128>(0) >> 1);
    values.push_back(max);
    values.push_back(-max);
    std::mt19937_64 random(12345);
    for (int i = 0; i < 400; i++) {
        // Sizes from a few bits to the full 127.
        const int bits = 1 + i % 127;
        // The shift is at least 1, so v stays below 2^127 and negating it cannot overflow.
        Native v =
            Native((static_cast<unsigned __int128>(random()) << 64 | random()) >> (128 - bits));
        values.push_back(i % 2 ? -v : v);
    }
    for (Native a : values) {
        const Int128 x = From(a);
        ASSERT_EQ(From(-a), -x);
        for (int n : {0, 1, 31, 32, 63, 64, 65, 100, 127}) {
            // Shifted as unsigned, since bits may be pushed out past the sign; the sums,
            // differences and products below wrap modulo 2^128 for the same reason.
            ASSERT_EQ(From(Native(static_cast<unsigned __int128>(a) << n)), x << n) << n;
            ASSERT_EQ(From(a >> n), x >> n) << n;
        }
        ASSERT_EQ(int64_t(a), int64_t(x));
        ASSERT_EQ(uint32_t(a), uint32_t(x));
        // Every seventh value serves as right operand, starting with 0, which keeps the pairs to
        // 414 times 60.
        for (size_t j = 0; j < values.size(); j += 7) {
            const Native b = values[j];
            const Int128 y = From(b);
            ASSERT_EQ(From(Native(static_cast<unsigned __int128>(a) + b)), x + y);
            ASSERT_EQ(From(Native(static_cast<unsigned __int128>(a) - b)), x - y);
            ASSERT_EQ(From(Native(static_cast<unsigned __int128>(a) * b)), x * y);
            ASSERT_EQ(a < b, x < y);
            ASSERT_EQ(a == b, x == y);
            // Native division is undefined for a zero divisor and for -2^127 / -1, whose quotient
            // 2^127 does not fit.
            if (b != 0 && !(a == -max - 1 && b == -1)) {
                ASSERT_EQ(From(a / b), x / y);
                ASSERT_EQ(From(a % b), x % y);
            }
        }
    }
}
#endif

} // namespace
