// int128.h - a signed 128-bit integer for the tests' exact references, at
// every word size: 32-bit targets have no __int128. Two's complement in two
// 64-bit halves; the operators behave as __int128's do (wrapping sums and
// products, division rounded toward zero, arithmetic right shift, casts to
// narrower integers keeping the low bits).
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

struct Int128 {
    uint64_t hi = 0, lo = 0;

    constexpr Int128() = default;
    // Any integer, sign- or zero-extended as its type says.
    template <std::integral T>
    constexpr Int128(T v) // NOLINT(google-explicit-constructor): used as a number
        : hi(std::is_signed_v<T> && v < 0 ? ~uint64_t(0) : 0), lo(uint64_t(v)) {}

    template <std::integral T> constexpr explicit operator T() const { return T(lo); }
};

namespace int128_detail {

constexpr Int128 Make(uint64_t hi, uint64_t lo) {
    Int128 r;
    r.hi = hi;
    r.lo = lo;
    return r;
}

constexpr bool Negative(Int128 a) {
    return (a.hi >> 63) != 0;
}

// The full 128-bit product of two 64-bit numbers, from 32-bit halves.
constexpr Int128 MulWide(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return Make(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                (middle << 32) | (p00 & 0xFFFFFFFFu));
}

} // namespace int128_detail

constexpr Int128 operator-(Int128 a) {
    return int128_detail::Make(~a.hi + (a.lo == 0 ? 1 : 0), ~a.lo + 1);
}
constexpr Int128 operator+(Int128 a, Int128 b) {
    const uint64_t lo = a.lo + b.lo;
    return int128_detail::Make(a.hi + b.hi + (lo < a.lo ? 1 : 0), lo);
}
constexpr Int128 operator-(Int128 a, Int128 b) {
    return a + -b;
}
constexpr Int128 operator*(Int128 a, Int128 b) {
    Int128 r = int128_detail::MulWide(a.lo, b.lo);
    r.hi += a.hi * b.lo + a.lo * b.hi;
    return r;
}
constexpr Int128 operator<<(Int128 a, int n) {
    if (n == 0) {
        return a;
    }
    if (n >= 64) {
        return int128_detail::Make(a.lo << (n - 64), 0);
    }
    return int128_detail::Make((a.hi << n) | (a.lo >> (64 - n)), a.lo << n);
}
constexpr Int128 operator>>(Int128 a, int n) {
    const uint64_t fill = int128_detail::Negative(a) ? ~uint64_t(0) : 0;
    if (n == 0) {
        return a;
    }
    if (n >= 64) {
        return int128_detail::Make(fill, n == 64 ? a.hi : (a.hi >> (n - 64)) | (fill << (128 - n)));
    }
    return int128_detail::Make((a.hi >> n) | (fill << (64 - n)), (a.lo >> n) | (a.hi << (64 - n)));
}
constexpr bool operator==(Int128 a, Int128 b) {
    return a.hi == b.hi && a.lo == b.lo;
}
constexpr std::strong_ordering operator<=>(Int128 a, Int128 b) {
    if (a.hi != b.hi) {
        return int64_t(a.hi) <=> int64_t(b.hi);
    }
    return a.lo <=> b.lo;
}

// Division rounded toward zero, the remainder taking the dividend's sign;
// the divisor must not be 0.
constexpr Int128 operator/(Int128 a, Int128 b) {
    using int128_detail::Negative;
    const bool negative = Negative(a) != Negative(b);
    Int128 n = Negative(a) ? -a : a, d = Negative(b) ? -b : b;
    // Magnitudes as unsigned 128-bit numbers (the most negative value is
    // its own magnitude, 2^127, which the unsigned steps below read right).
    Int128 q, r;
    if (n.hi == 0 && d.hi == 0) {
        q.lo = n.lo / d.lo;
        return negative ? -q : q;
    }
    for (int bit = 127; bit >= 0; bit--) {
        r = r << 1;
        r.lo |= (bit >= 64 ? n.hi >> (bit - 64) : n.lo >> bit) & 1;
        const bool fits = r.hi != d.hi ? r.hi > d.hi : r.lo >= d.lo;
        if (fits) {
            r = r - d;
            if (bit >= 64) {
                q.hi |= uint64_t(1) << (bit - 64);
            } else {
                q.lo |= uint64_t(1) << bit;
            }
        }
    }
    return negative ? -q : q;
}
constexpr Int128 operator%(Int128 a, Int128 b) {
    return a - a / b * b;
}
constexpr Int128 &operator+=(Int128 &a, Int128 b) {
    return a = a + b;
}
constexpr Int128 &operator-=(Int128 &a, Int128 b) {
    return a = a - b;
}
constexpr Int128 &operator*=(Int128 &a, Int128 b) {
    return a = a * b;
}
