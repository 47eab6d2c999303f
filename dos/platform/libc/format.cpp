// format.cpp - the printf formatting engine of format.h.
#include "format.h"

#include <stdint.h>

namespace {

// The flags, width and precision of one conversion, as in "%-08.3d".
struct FieldShape {
    // The flags are gathered in any order and may repeat. Where two conflict, Number and Field
    // settle it: left beats zeros, plus beats space, and a precision switches zeros off for
    // numbers.
    bool left;      // '-': pad on the right
    bool zeros;     // '0': pad numbers with zeros after the sign
    bool plus;      // '+': a sign on positive numbers too
    bool space;     // ' ': a blank before positive numbers
    bool alternate; // '#': 0x before hexadecimal, 0 before octal
    int32_t width;
    int32_t precision; // -1 when none was given
};

// Carries the sink through one format_text call together with the running total. The total counts
// what was produced, not what the sink kept, which is how a cut-off snprintf can still report the
// full length.
struct Out {
    const FORMAT_SINK *sink;
    size_t count;
};

// All output passes through here, so count stays right. Empty pieces are dropped before the sink
// sees them, which also lets Field be given a null prefix of length 0.
void Put(Out &out, const char *text, size_t length) {
    if (length != 0) {
        out.sink->write(out.sink->context, text, length);
        out.count += length;
    }
}

// Writes the padding in runs of up to 16 characters to keep sink calls few: a count of 40 goes out
// as 16, 16 and 8. A count of 0 or less writes nothing.
void Repeat(Out &out, char value, int32_t count) {
    char run[16];
    for (char &c : run) {
        c = value;
    }
    while (count > 0) {
        const int32_t piece = count < int32_t(sizeof run) ? count : int32_t(sizeof run);
        Put(out, run, size_t(piece));
        count -= piece;
    }
}

// The field: left padding, the prefix (sign, 0x), zeros, the body, right
// padding.
void Field(Out &out, const FieldShape &shape, const char *prefix, size_t prefix_length,
           int32_t zero_count, const char *body, size_t body_length) {
    // Summed in 64 bits because width, zeros and body can each be large enough for a 32-bit sum to
    // wrap.
    const int64_t used = int64_t(prefix_length) + zero_count + int64_t(body_length);
    const int32_t pad = shape.width > used ? int32_t(shape.width - used) : 0;
    if (!shape.left) {
        Repeat(out, ' ', pad);
    }
    Put(out, prefix, prefix_length);
    Repeat(out, '0', zero_count);
    Put(out, body, body_length);
    if (shape.left) {
        Repeat(out, ' ', pad);
    }
}

// Takes the sign apart from the magnitude, so one digit loop serves signed and unsigned values of
// up to 64 bits. For example, -42 under %08d has the prefix "-" and 2 digits, so 5 zeros follow
// the sign: -0000042. Under %8.3d the precision asks for 1 zero and Field adds 4 blanks in front:
// "    -042".
void Number(Out &out, FieldShape shape, uint64_t magnitude, bool negative, uint32_t base,
            bool upper, bool hex_prefix) {
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The longest text is a 64-bit value in octal, 22 digits. Digits come out lowest first, so
    // they are stored from the end backwards and the number starts at text + sizeof text - length.
    char text[24];
    size_t length = 0;
    // Precision 0 writes no digits for 0.
    if (magnitude != 0 || shape.precision != 0) {
        // The test comes after the step so that a magnitude of 0 still yields one digit.
        do {
            text[sizeof text - 1 - length++] = digits[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
    }
    char prefix[2];
    size_t prefix_length = 0;
    if (negative) {
        prefix[prefix_length++] = '-';
    } else if (shape.plus) {
        prefix[prefix_length++] = '+';
    } else if (shape.space) {
        prefix[prefix_length++] = ' ';
    }
    if (hex_prefix) {
        prefix[prefix_length++] = '0';
        prefix[prefix_length++] = upper ? 'X' : 'x';
    }
    int32_t zero_count = 0;
    // A precision, even 0, sets the least number of digits and overrides the '0' flag; only
    // without one do zeros fill the width.
    if (shape.precision >= 0) {
        zero_count = shape.precision > int32_t(length) ? shape.precision - int32_t(length) : 0;
    } else if (shape.zeros && !shape.left) {
        const int32_t used = int32_t(prefix_length + length);
        zero_count = shape.width > used ? shape.width - used : 0;
    }
    // '#' with octal: the first digit is a 0.
    if (base == 8 && shape.alternate && zero_count == 0 &&
        (length == 0 || text[sizeof text - length] != '0')) {
        // 8 becomes 010, while a plain 0 already starts with a 0 and gets no second one. With
        // precision 0 the value 0 has no digits, and this zero is its whole text.
        zero_count = 1;
    }
    Field(out, shape, prefix, prefix_length, zero_count, text + sizeof text - length, length);
}

// A width or precision at `at`: digits, or * for the next argument (an
// int, which may be negative).
int32_t Count(const char *&at, va_list &arguments) {
    if (*at == '*') {
        at++;
        const int value = va_arg(arguments, int);
        // The lower bound keeps the caller's negation of a negative width within int32_t, which
        // the smallest int would overflow.
        return value < -100000000 ? -100000000 : value;
    }
    int32_t value = 0;
    while (*at >= '0' && *at <= '9') {
        // Once value reaches 100000000 further digits are skipped but still consumed, so the
        // result stays at or below 999999999 and the parser still ends up after the number.
        if (value < 100000000) {
            value = value * 10 + (*at - '0');
        }
        at++;
    }
    return value;
}

enum Length { kDefault, kChar, kShort, kLong, kLongLong, kSize, kMax, kDifference };

// Types narrower than int arrive promoted to int, so they are read as int and cut back afterwards:
// 300 under %hhd prints 44. Reading with the wrong type would put every later argument out of
// step.
int64_t SignedArgument(Length length, va_list &arguments) {
    switch (length) {
    case kChar:
        return static_cast<signed char>(va_arg(arguments, int));
    case kShort:
        return static_cast<short>(va_arg(arguments, int));
    case kLong:
        return va_arg(arguments, long);
    case kLongLong:
        return va_arg(arguments, long long);
    case kSize:
        return static_cast<int64_t>(va_arg(arguments, size_t));
    case kMax:
        return va_arg(arguments, intmax_t);
    case kDifference:
        return va_arg(arguments, ptrdiff_t);
    default:
        return va_arg(arguments, int);
    }
}

uint64_t UnsignedArgument(Length length, va_list &arguments) {
    switch (length) {
    case kChar:
        return static_cast<unsigned char>(va_arg(arguments, unsigned));
    case kShort:
        return static_cast<unsigned short>(va_arg(arguments, unsigned));
    case kLong:
        return va_arg(arguments, unsigned long);
    case kLongLong:
        return va_arg(arguments, unsigned long long);
    case kSize:
        return va_arg(arguments, size_t);
    case kMax:
        return va_arg(arguments, uintmax_t);
    case kDifference:
        return static_cast<uint64_t>(va_arg(arguments, ptrdiff_t));
    default:
        return va_arg(arguments, unsigned);
    }
}

// Leaves `at` on the conversion character. An unknown modifier is not consumed and becomes the
// conversion itself: for %Lf, "%L" is copied as it stands and the f follows as plain text.
Length ReadLength(const char *&at) {
    switch (*at) {
    case 'h':
        at++;
        return *at == 'h' ? (at++, kChar) : kShort;
    case 'l':
        at++;
        return *at == 'l' ? (at++, kLongLong) : kLong;
    case 'z':
        at++;
        return kSize;
    case 'j':
        at++;
        return kMax;
    case 't':
        at++;
        return kDifference;
    default:
        return kDefault;
    }
}

} // namespace

extern "C" size_t format_text(const FORMAT_SINK *sink, const char *format, va_list arguments) {
    Out out = {sink, 0};
    va_list rest;
    // The helpers advance the list through a reference, which needs a real va_list. Where that
    // type is an array, as on x86-64 Linux, the parameter has decayed to a pointer and would not
    // bind.
    va_copy(rest, arguments);
    const char *at = format;
    while (*at != 0) {
        const char *plain = at;
        while (*at != 0 && *at != '%') {
            at++;
        }
        Put(out, plain, size_t(at - plain));
        if (*at == 0) {
            break;
        }
        const char *start = at++;
        FieldShape shape = {false, false, false, false, false, 0, -1};
        // Zeros are taken as flags here, so a width starts with a digit from 1 to 9: in %010d the
        // first 0 is the flag and 10 the width.
        for (;; at++) {
            if (*at == '-') {
                shape.left = true;
            } else if (*at == '0') {
                shape.zeros = true;
            } else if (*at == '+') {
                shape.plus = true;
            } else if (*at == ' ') {
                shape.space = true;
            } else if (*at == '#') {
                shape.alternate = true;
            } else {
                break;
            }
        }
        // A negative * width is a '-' flag and its magnitude; a negative *
        // precision is none at all.
        shape.width = Count(at, rest);
        if (shape.width < 0) {
            shape.left = true;
            shape.width = -shape.width;
        }
        // A point without digits means precision 0, because Count then returns 0.
        if (*at == '.') {
            at++;
            shape.precision = Count(at, rest);
            if (shape.precision < 0) {
                shape.precision = -1;
            }
        }
        const Length length = ReadLength(at);
        const char conversion = *at;
        // The format ended inside a conversion, as in "50%". The fragment is written out, and `at`
        // must not step past the terminating zero.
        if (conversion == 0) {
            Put(out, start, size_t(at - start));
            break;
        }
        // Stepping over the conversion first makes at - start cover the whole specification in the
        // default case.
        at++;
        switch (conversion) {
        case 'd':
        case 'i': {
            const int64_t value = SignedArgument(length, rest);
            // Negated as unsigned, so the smallest int64_t gives 2^63 without signed overflow.
            const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
            Number(out, shape, magnitude, value < 0, 10, false, false);
            break;
        }
        case 'u':
            Number(out, shape, UnsignedArgument(length, rest), false, 10, false, false);
            break;
        case 'o':
            Number(out, shape, UnsignedArgument(length, rest), false, 8, false, false);
            break;
        case 'x':
        case 'X': {
            const uint64_t value = UnsignedArgument(length, rest);
            Number(out, shape, value, false, 16, conversion == 'X', shape.alternate && value != 0);
            break;
        }
        case 'p': {
            const auto value = reinterpret_cast<uintptr_t>(va_arg(rest, void *));
            shape.plus = shape.space = false;
            Number(out, shape, value, false, 16, false, true);
            break;
        }
        case 'c': {
            const char value = static_cast<char>(va_arg(rest, int));
            // The length is given as 1, so a zero character is written like any other.
            Field(out, shape, nullptr, 0, 0, &value, 1);
            break;
        }
        case 's': {
            const char *text = va_arg(rest, const char *);
            if (text == nullptr) {
                text = "(null)";
            }
            size_t size = 0;
            // The precision is tested before the character is read, so %.4s works on a 4-byte
            // array with no terminator.
            while ((shape.precision < 0 || size < size_t(shape.precision)) && text[size] != 0) {
                size++;
            }
            Field(out, shape, nullptr, 0, 0, text, size);
            break;
        }
        case '%':
            Put(out, "%", 1);
            break;
        default:
            // Since the argument is not read, the next conversion that takes one starts at it.
            Put(out, start, size_t(at - start));
            break;
        }
    }
    va_end(rest);
    return out.count;
}

namespace {

struct Buffer {
    char *at;
    size_t room; // characters that may still be stored, the zero not counted
};

// Drops what does not fit but keeps accepting calls, so format_text can count to the end. `at`
// stays on the place for the terminating zero.
void BufferWrite(void *context, const char *text, size_t length) {
    auto *buffer = static_cast<Buffer *>(context);
    const size_t kept = length < buffer->room ? length : buffer->room;
    for (size_t i = 0; i < kept; i++) {
        buffer->at[i] = text[i];
    }
    buffer->at += kept;
    buffer->room -= kept;
}

} // namespace

extern "C" size_t format_to_buffer(char *text, size_t size, const char *format, va_list arguments) {
    // One character is set aside for the terminating zero: with size 4, "hello" is stored as "hel"
    // and a zero, and 5 is returned.
    Buffer buffer = {text, size == 0 ? 0 : size - 1};
    const FORMAT_SINK sink = {BufferWrite, &buffer};
    const size_t length = format_text(&sink, format, arguments);
    if (size != 0) {
        *buffer.at = 0;
    }
    return length;
}
