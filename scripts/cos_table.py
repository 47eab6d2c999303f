#!/usr/bin/env python3
"""Writes raster/cos_table.h, the library's cosine table.

Entry i is cos(i / 10 degrees) * 65536 rounded to the nearest integer, for
i = 0 to 900. The cosines are computed with 60 significant digits (decimal
arithmetic, Taylor series), so entries whose exact value lies close to a
half round the right way. Usage: scripts/cos_table.py [output file]
"""
import sys
from decimal import Decimal, getcontext, ROUND_HALF_EVEN

getcontext().prec = 60


def pi():
    # Machin's formula: pi = 16 atan(1/5) - 4 atan(1/239).
    def atan_inv(n):
        x = Decimal(1) / n
        x2 = x * x
        total, term, k = Decimal(0), x, 0
        while term != 0:
            total += term / (2 * k + 1) if k % 2 == 0 else -term / (2 * k + 1)
            term *= x2
            k += 1
        return total

    return 16 * atan_inv(5) - 4 * atan_inv(239)


def cos(x):
    total, term, k = Decimal(0), Decimal(1), 0
    while term != 0:
        total += term
        term *= -x * x / ((2 * k + 1) * (2 * k + 2))
        k += 1
    return total


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "raster/cos_table.h"
    p = pi()
    entries = []
    for i in range(901):
        exact = cos(p * i / 1800) * 65536
        rounded = int(exact.to_integral_value(rounding=ROUND_HALF_EVEN))
        # Refuse to write an entry whose side of the half the precision
        # could not settle (none comes near: the closest lie about 0.002
        # from it).
        assert abs(abs(exact - rounded) - Decimal("0.5")) > Decimal("1e-40"), i
        entries.append(rounded)
    lines = [
        "// cos_table.h - cos(i / 10 degrees) * 65536 rounded to the nearest integer,",
        "// i = 0 to 900. Written by scripts/cos_table.py; do not edit.",
        "#ifndef QUADREL_COS_TABLE_H",
        "#define QUADREL_COS_TABLE_H",
        "",
        "#include <cstdint>",
        "",
        "// clang-format off",
        "inline constexpr int32_t kCosTable[901] = {",
    ]
    for row in range(0, 901, 10):
        values = " ".join(f"{v}," for v in entries[row:row + 10])
        lines.append(f"    /* {row:3} */ {values}")
    lines += ["};", "// clang-format on", "", "#endif // QUADREL_COS_TABLE_H", ""]
    with open(out, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
