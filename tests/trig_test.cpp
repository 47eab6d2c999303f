// Tests of the fixed-point trigonometry: the cosine table against a
// long-double reference at every tenth of a degree, angle normalisation, the
// rounded multiply and the point transform, exact for any coordinates.
#include "int128.h"
#include "raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct CosSin {
    RAS_FIXED c, s;
};

CosSin Get(int32_t angle) {
    CosSin r{-7, -7};
    const RAS_FIXED returned = RAS_Cos_Sin(angle, &r.c, &r.s);
    EXPECT_EQ(returned, r.c) << "angle " << angle;
    return r;
}

// cos or sin of a tenths of a degree times 65536, rounded to the nearest
// integer in long double. Checks that the value is far enough from a half
// for long double to settle its rounding.
int32_t Reference(long double (*f)(long double), int32_t a) {
    const long double v = f(a * std::numbers::pi_v<long double> / 1800) * 65536;
    const long double frac = std::fabs(v - std::floor(v) - 0.5L);
    EXPECT_GT(frac, 1e-9L) << "angle " << a;
    return static_cast<int32_t>(std::llround(v));
}

TEST(CosSin, SampleEntries) {
    const struct {
        int32_t i, entry;
    } cases[] = {{0, 65536},   {1, 65536},   {2, 65536},   {3, 65535},   {100, 64540},
                 {241, 59824}, {300, 56756}, {325, 55273}, {450, 46341}, {541, 38428},
                 {600, 32768}, {899, 114},   {900, 0}};
    for (const auto &k : cases) {
        EXPECT_EQ(Get(k.i).c, k.entry) << "entry " << k.i;
        // The same entry gives the sine of the complementary angle.
        EXPECT_EQ(Get(900 - k.i).s, k.entry) << "entry " << k.i;
    }
}

TEST(CosSin, EveryTenthOfADegreeMatchesRoundedReference) {
    for (int32_t a = 0; a <= 3600; a++) {
        const CosSin got = Get(a);
        ASSERT_EQ(got.c, Reference(cosl, a)) << "cos at " << a;
        ASSERT_EQ(got.s, Reference(sinl, a)) << "sin at " << a;
    }
}

TEST(CosSin, QuarterTurnsAndAnglesOutsideOneTurn) {
    const struct {
        int32_t angle;
        RAS_FIXED c, s;
    } cases[] = {{0, 65536, 0},     {900, 0, 65536},    {1800, -65536, 0},  {2700, 0, -65536},
                 {3600, 65536, 0},  {-900, 0, -65536},  {6300, 0, -65536},  {450, 46341, 46341},
                 {1, 65536, 114},   {-1, 65536, -114},  {3601, 65536, 114}, {7200, 65536, 0},
                 {-3600, 65536, 0}, {-7199, 65536, 114}};
    for (const auto &k : cases) {
        const CosSin got = Get(k.angle);
        EXPECT_EQ(got.c, k.c) << "angle " << k.angle;
        EXPECT_EQ(got.s, k.s) << "angle " << k.angle;
    }
    // Far angles, the 32-bit extremes among them, equal the angle brought
    // into 0 to 3600 by adding or subtracting one full turn at a time.
    std::vector<int32_t> angles = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 3600,
                                   -3601,     -7200,         10800,     10801};
    std::mt19937 rng(26);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 30; i++) {
        angles.push_back(any(rng));
    }
    for (const int32_t angle : angles) {
        int64_t a = angle;
        while (a < 0) {
            a += 3600;
        }
        while (a > 3600) {
            a -= 3600;
        }
        const CosSin far = Get(angle);
        const CosSin near = Get(static_cast<int32_t>(a));
        EXPECT_EQ(far.c, near.c) << "angle " << angle;
        EXPECT_EQ(far.s, near.s) << "angle " << angle;
    }
}

// Exact integers for the references (128 bits hold every intermediate).
using Wide = Int128;

// n / 65536 rounded down.
Wide FloorDiv65536(Wide n) {
    return n >= 0 ? n / 65536 : -((-n + 65535) / 65536);
}

int32_t Low32(Wide n) {
    return static_cast<int32_t>(static_cast<uint32_t>(n));
}

// The product rounded to the nearest 1/65536, halves toward plus infinity,
// kept to its low 32 bits.
int32_t MulReference(int32_t a, int32_t b) {
    return Low32(FloorDiv65536(Wide(a) * b + 0x8000));
}

// The point transform in exact integers, the results kept to their low 32
// bits.
RAS_POINT TransformReference(RAS_POINT p, RAS_POINT c, int32_t angle, RAS_FIXED xs, RAS_FIXED ys) {
    const CosSin t = Get(angle);
    const Wide x = FloorDiv65536(Wide(int64_t(p.x) - c.x) * xs);
    const Wide y = FloorDiv65536(Wide(int64_t(p.y) - c.y) * ys);
    const auto m = [](Wide u, Wide v) { return FloorDiv65536(u * v + 0x8000); };
    return {Low32(m(x, t.c) - m(y, t.s) + c.x), Low32(m(y, t.c) + m(x, t.s) + c.y)};
}

// The transform as 32-bit arithmetic: the offset as a 16.16 value, the
// scaled offset the upper half of its 64-bit product with the scale, sums
// wrapping in 32 bits. Valid for offsets of -32768 to 32767.
RAS_POINT Transform32(RAS_POINT p, RAS_POINT c, int32_t angle, RAS_FIXED xs, RAS_FIXED ys) {
    const CosSin t = Get(angle);
    const int32_t ox = static_cast<int32_t>(static_cast<uint32_t>(p.x - c.x) << 16);
    const int32_t oy = static_cast<int32_t>(static_cast<uint32_t>(p.y - c.y) << 16);
    const int32_t x = static_cast<int32_t>((int64_t(ox) * xs) >> 32);
    const int32_t y = static_cast<int32_t>((int64_t(oy) * ys) >> 32);
    const auto m = [](int32_t u, int32_t v) {
        return static_cast<uint32_t>((int64_t(u) * v + 0x8000) >> 16);
    };
    return {static_cast<int32_t>(m(x, t.c) - m(y, t.s) + uint32_t(c.x)),
            static_cast<int32_t>(m(y, t.c) + m(x, t.s) + uint32_t(c.y))};
}

TEST(FixedPoint, MultiplyAndTransformExamples) {
    // Multiply rows give a, b and the product (as want.x); transform rows
    // the source, the centre, the angle, the scales and the result.
    const struct Case {
        const char *name;
        bool multiply;
        int32_t a, b;
        RAS_POINT source, centre;
        int32_t angle;
        RAS_FIXED xs, ys;
        RAS_POINT want;
    } cases[] = {
        {"1.5 x 1.5 = 2.25", true, 0x18000, 0x18000, {}, {}, 0, 0, 0, {0x24000, 0}},
        {"half a unit rounds up", true, 1, 0x8000, {}, {}, 0, 0, 0, {1, 0}},
        {"minus half a unit rounds up to 0", true, -1, 0x8000, {}, {}, 0, 0, 0, {0, 0}},
        {"-1.5 units round up to -1", true, -3, 0x8000, {}, {}, 0, 0, 0, {-1, 0}},
        {"-1 x -1 = 1", true, -0x10000, -0x10000, {}, {}, 0, 0, 0, {0x10000, 0}},
        {"overflow wraps", true, INT32_MAX, INT32_MAX, {}, {}, 0, 0, 0, {-65536, 0}},
        {"quarter turn", false, 0, 0, {10, 0}, {0, 0}, 900, 0x10000, 0x10000, {0, 10}},
        {"half scale rounds down", false, 0, 0, {3, 0}, {0, 0}, 0, 0x8000, 0x8000, {1, 0}},
        {"half scale rounds down (negative)",
         false,
         0,
         0,
         {-3, 0},
         {0, 0},
         0,
         0x8000,
         0x8000,
         {-2, 0}},
        {"half turn about a centre", false, 0, 0, {15, 7}, {10, 5}, 1800, 0x10000, 0x10000, {5, 3}},
        {"scale 2 and 3, three quarters",
         false,
         0,
         0,
         {4, 1},
         {0, 0},
         2700,
         0x20000,
         0x30000,
         {3, -8}},
        {"45 degrees", false, 0, 0, {100, 0}, {0, 0}, 450, 0x10000, 0x10000, {71, 71}},
        {"zero scale lands on the centre", false, 0, 0, {1000, -30}, {-4, 9}, 123, 0, 0, {-4, 9}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        if (k.multiply) {
            RAS_FIXED product = -7;
            EXPECT_EQ(RAS_fixed_mul(k.a, k.b, &product), k.want.x);
            EXPECT_EQ(product, k.want.x);
            EXPECT_EQ(MulReference(k.a, k.b), k.want.x);
        } else {
            RAS_POINT got{-7, -7};
            RAS_point_transform(&k.source, &got, &k.centre, k.angle, k.xs, k.ys);
            EXPECT_EQ(got.x, k.want.x);
            EXPECT_EQ(got.y, k.want.y);
        }
    }
}

TEST(FixedPoint, MultiplyMatchesReference) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int32_t> small(-0x40000, 0x40000);
    for (int i = 0; i < 20000; i++) {
        const int32_t a = i % 2 ? any(rng) : small(rng);
        const int32_t b = i % 3 ? any(rng) : small(rng);
        RAS_FIXED product;
        ASSERT_EQ(RAS_fixed_mul(a, b, &product), MulReference(a, b)) << a << " x " << b;
    }
    RAS_FIXED product;
    EXPECT_EQ(RAS_fixed_mul(INT32_MIN, INT32_MIN, &product), MulReference(INT32_MIN, INT32_MIN));
}

TEST(PointTransform, SmallOffsetsMatchThe32BitForm) {
    // Offsets of -32768 to 32767 with any scale, angle and centre.
    std::mt19937 rng(12);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int32_t> offset(-32768, 32767);
    std::uniform_int_distribution<int32_t> angle(-4000, 8000);
    for (int i = 0; i < 20000; i++) {
        const RAS_POINT c{any(rng) / (i % 2 ? 1 : 65536), any(rng) / (i % 2 ? 1 : 65536)};
        // Source coordinates wrap in 32 bits around a centre near the limits;
        // the offset is what counts.
        const RAS_POINT p{static_cast<int32_t>(uint32_t(c.x) + uint32_t(offset(rng))),
                          static_cast<int32_t>(uint32_t(c.y) + uint32_t(offset(rng)))};
        const int64_t dx = int64_t(p.x) - c.x, dy = int64_t(p.y) - c.y;
        if (dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767) {
            continue;
        }
        const int32_t a = angle(rng);
        const RAS_FIXED xs = i % 4 ? any(rng) / 4096 : any(rng);
        const RAS_FIXED ys = i % 5 ? any(rng) / 4096 : any(rng);
        RAS_POINT got;
        RAS_point_transform(&p, &got, &c, a, xs, ys);
        const RAS_POINT want = Transform32(p, c, a, xs, ys);
        ASSERT_EQ(got.x, want.x) << i;
        ASSERT_EQ(got.y, want.y) << i;
        const RAS_POINT exact = TransformReference(p, c, a, xs, ys);
        ASSERT_EQ(got.x, exact.x) << i;
        ASSERT_EQ(got.y, exact.y) << i;
    }
}

TEST(PointTransform, LargeOffsetsAreExactToTheLow32Bits) {
    const int32_t coords[] = {INT32_MIN, INT32_MIN + 1, -65536, -32769,
                              0,         32768,         100000, INT32_MAX};
    const RAS_FIXED scales[] = {INT32_MIN, -0x10000, 0, 1, 0x8000, 0x10000, 0x7FFFFFFF};
    const int32_t angles[] = {0, 1, 450, 900, 1800, 2701, 3599};
    for (int32_t px : coords) {
        for (int32_t cx : coords) {
            for (RAS_FIXED s : scales) {
                for (int32_t a : angles) {
                    const RAS_POINT p{px, cx}, c{cx, px};
                    RAS_POINT got;
                    RAS_point_transform(&p, &got, &c, a, s, s ^ 0x5555);
                    const RAS_POINT want = TransformReference(p, c, a, s, s ^ 0x5555);
                    ASSERT_EQ(got.x, want.x) << px << " " << cx << " " << s << " " << a;
                    ASSERT_EQ(got.y, want.y) << px << " " << cx << " " << s << " " << a;
                }
            }
        }
    }
    // Two by hand: unscaled and unturned, a point keeps its place; half a
    // turn maps x = cx + (2^32 - 1) to cx - (2^32 - 1), 1 - 2^31 after
    // wrapping.
    const RAS_POINT p{INT32_MAX, 100000}, c{INT32_MIN, 0};
    RAS_POINT got;
    RAS_point_transform(&p, &got, &c, 0, 0x10000, 0x10000);
    EXPECT_EQ(got.x, INT32_MAX);
    EXPECT_EQ(got.y, 100000);
    RAS_point_transform(&p, &got, &c, 1800, 0x10000, 0x10000);
    EXPECT_EQ(got.x, -2147483647);
    EXPECT_EQ(got.y, -100000);
}

TEST(PointTransform, CentreStaysAndResultMayAliasItsInputs) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 2000; i++) {
        const RAS_POINT c{any(rng), any(rng)};
        const int32_t a = any(rng) % 10000;
        const RAS_FIXED xs = any(rng), ys = any(rng);
        RAS_POINT got{c.x ^ 1, c.y ^ 1};
        RAS_point_transform(&c, &got, &c, a, xs, ys);
        ASSERT_EQ(got.x, c.x);
        ASSERT_EQ(got.y, c.y);

        const RAS_POINT p{any(rng) / 65536, any(rng) / 65536};
        const RAS_POINT want = TransformReference(p, c, a, xs, ys);
        RAS_POINT in_place = p;
        RAS_point_transform(&in_place, &in_place, &c, a, xs, ys);
        ASSERT_EQ(in_place.x, want.x);
        ASSERT_EQ(in_place.y, want.y);
        RAS_POINT centre = c;
        RAS_point_transform(&p, &centre, &centre, a, xs, ys);
        ASSERT_EQ(centre.x, want.x);
        ASSERT_EQ(centre.y, want.y);
    }
}

} // namespace
