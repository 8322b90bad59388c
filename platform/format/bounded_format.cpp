// bounded_format.cpp - the conversions of bounded_format.h, written straight
// into the caller's buffer; the C library takes every other form.
//
// A conversion's whole specification is read before any of its arguments is
// taken, so when a form is met that is left to the C library, the text so
// far is already right and vsnprintf goes on from that conversion with the
// arguments not yet taken. No copy of the argument list is needed.
#include "zephrane/bounded_format.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/types.h>

namespace zephrane {

namespace {

// Widths and precisions beyond this go to the C library, which knows how to
// fail on texts longer than an int can count.
constexpr int kLargestField = 1 << 16;

// Copies n bytes with at most two fixed-size moves when n is small: the
// lines formatted here are short, and a library call per piece would cost
// more than the piece.
inline void CopySmall(char *to, const char *from, size_t n) {
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(to, from, n);
            return;
        }
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(to, from, 2);
        std::memcpy(to + n - 2, from + n - 2, 2);
    } else if (n == 1) {
        *to = *from;
    }
}

// The output: p_ never passes end_, where the NUL goes; bytes that do not
// fit are counted, never written.
class Output {
public:
    Output(char *out, size_t size) : start_(out), p_(out), end_(size != 0 ? out + size - 1 : out) {}

    void Put(char c) {
        if (p_ != end_)
            *p_++ = c;
        else
            ++lost_;
    }
    void Put(const char *text, size_t n) {
        const size_t room = static_cast<size_t>(end_ - p_);
        if (n <= room) {
            CopySmall(p_, text, n);
            p_ += n;
        } else {
            CopySmall(p_, text, room);
            p_ = end_;
            lost_ += n - room;
        }
    }
    void Fill(char c, size_t n) {
        const size_t room = static_cast<size_t>(end_ - p_);
        const size_t fits = n <= room ? n : room;
        for (size_t i = 0; i < fits; ++i) p_[i] = c;
        p_ += fits;
        lost_ += n - fits;
    }
    // The rest of the text from the C library, into what room is left.
    void PutByLibrary(const char *format, va_list args, size_t size) {
        const size_t room = size != 0 ? static_cast<size_t>(end_ - p_) + 1 : 0;
        const int n = std::vsnprintf(room != 0 ? p_ : nullptr, room, format, args);
        if (n < 0) {
            failed_ = true;
            return;
        }
        const size_t written = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : (room != 0 ? room - 1 : 0);
        p_ += written;
        lost_ += static_cast<size_t>(n) - written;
    }
    // Ends the text with its NUL and returns vsnprintf's result.
    int Finish(size_t size) {
        if (size != 0) *p_ = '\0';
        const size_t length = static_cast<size_t>(p_ - start_) + lost_;
        if (failed_ || length > static_cast<size_t>(INT_MAX)) {
            errno = EOVERFLOW;
            return -1;
        }
        return static_cast<int>(length);
    }

private:
    char *start_;
    char *p_;
    char *end_;
    size_t lost_ = 0;
    bool failed_ = false;
};

// One conversion's specification, as read from the format.
struct Spec {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    bool widthArgument = false, precisionArgument = false;
    int width = 0;
    int precision = -1;  // -1: none given
    enum class Size : uint8_t { Int, Char, Short, Long, LongLong, Max, SizeT, PtrDiff } size = Size::Int;
    char conversion = 0;
};

// Reads a run of decimal digits; false when the number is too large.
bool ReadNumber(const char *&f, int &value) {
    value = 0;
    while (*f >= '0' && *f <= '9') {
        value = value * 10 + (*f++ - '0');
        if (value > kLargestField) return false;
    }
    return true;
}

// Reads one conversion's specification after its '%', up to and including
// the conversion character, without taking any argument; false for a form
// left to the C library.
bool ReadSpec(const char *&f, Spec &spec) {
    for (;; ++f) {
        switch (*f) {
        case '-': spec.left = true; continue;
        case '+': spec.plus = true; continue;
        case ' ': spec.space = true; continue;
        case '#': spec.alternate = true; continue;
        case '0': spec.zero = true; continue;
        default: break;
        }
        break;
    }
    if (*f == '*') {
        ++f;
        spec.widthArgument = true;
    } else if (!ReadNumber(f, spec.width) || *f == '$') {
        return false;
    }
    if (*f == '.') {
        ++f;
        if (*f == '*') {
            ++f;
            spec.precisionArgument = true;
        } else if (!ReadNumber(f, spec.precision)) {
            return false;
        }
    }
    switch (*f) {
    case 'h':
        ++f;
        spec.size = Spec::Size::Short;
        if (*f == 'h') {
            ++f;
            spec.size = Spec::Size::Char;
        }
        break;
    case 'l':
        ++f;
        spec.size = Spec::Size::Long;
        if (*f == 'l') {
            ++f;
            spec.size = Spec::Size::LongLong;
        }
        break;
    case 'j': ++f; spec.size = Spec::Size::Max; break;
    case 'z': ++f; spec.size = Spec::Size::SizeT; break;
    case 't': ++f; spec.size = Spec::Size::PtrDiff; break;
    default: break;
    }
    spec.conversion = *f;
    switch (spec.conversion) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        break;
    case 's': case 'c':
        // Flags other than '-' mean nothing here; what the C library makes
        // of them is left to it rather than guessed, as are wide forms.
        if (spec.size != Spec::Size::Int || spec.plus || spec.space || spec.alternate || spec.zero) return false;
        break;
    default:
        return false;
    }
    ++f;
    return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of value to the end of the buffer that ends at
// end; returns their first. None for zero.
template <typename Unsigned>
char *Decimal(Unsigned value, char *end) {
    char *p = end;
    while (value >= 100) {
        const unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + pair, 2);
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + static_cast<unsigned>(value) * 2, 2);
    } else if (value != 0) {
        *--p = static_cast<char>('0' + value);
    }
    return p;
}

char *Digits(uintmax_t value, unsigned base, bool upper, char *end) {
    if (base == 10)
        return value <= UINT32_MAX ? Decimal(static_cast<uint32_t>(value), end) : Decimal(value, end);
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const unsigned shift = base == 16 ? 4 : 3;
    char *p = end;
    while (value != 0) {
        *--p = digits[value & (base - 1)];
        value >>= shift;
    }
    return p;
}

// Writes an integer conversion of a value taken as its length modifier says:
// signed conversions with their sign apart.
void PutInteger(Output &out, const Spec &spec, char sign, uintmax_t magnitude) {
    const char conversion = spec.conversion;
    const unsigned base = conversion == 'd' || conversion == 'i' || conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
    char buffer[3 * sizeof(uintmax_t) + 1];
    char *const end = buffer + sizeof buffer;
    const char *digits = Digits(magnitude, base, conversion == 'X', end);
    const size_t count = static_cast<size_t>(end - digits);
    // Zero takes one digit unless the precision is 0.
    size_t precision = spec.precision < 0 ? 1 : static_cast<size_t>(spec.precision);
    if (base == 8 && spec.alternate && precision <= count) precision = count + 1;  // a leading 0
    const size_t zeros = precision > count ? precision - count : 0;
    const bool prefixed = base == 16 && spec.alternate && magnitude != 0;
    const size_t body = (sign != 0 ? 1 : 0) + (prefixed ? 2 : 0) + zeros + count;
    const size_t padding = static_cast<size_t>(spec.width) > body ? static_cast<size_t>(spec.width) - body : 0;
    const bool zeroPadded = spec.zero && !spec.left && spec.precision < 0;
    if (padding != 0 && !spec.left && !zeroPadded) out.Fill(' ', padding);
    if (sign != 0) out.Put(sign);
    if (prefixed) out.Put(conversion == 'X' ? "0X" : "0x", 2);
    if (padding != 0 && zeroPadded) out.Fill('0', padding);
    if (zeros != 0) out.Fill('0', zeros);
    out.Put(digits, count);
    if (padding != 0 && spec.left) out.Fill(' ', padding);
}

void PutPadded(Output &out, const Spec &spec, const char *text, size_t length) {
    const size_t padding = static_cast<size_t>(spec.width) > length ? static_cast<size_t>(spec.width) - length : 0;
    if (padding != 0 && !spec.left) out.Fill(' ', padding);
    out.Put(text, length);
    if (padding != 0 && spec.left) out.Fill(' ', padding);
}

} // namespace

// The arguments are taken here alone, where the list was handed in: a
// va_list passed on by value to helpers would be a copy on some machines.
int FormatTextV(char *out, size_t size, const char *format, va_list args) {
    Output output(out, size);
    const char *f = format;
    for (;;) {
        const char *literal = f;
        while (*f != '\0' && *f != '%') ++f;
        if (f != literal) output.Put(literal, static_cast<size_t>(f - literal));
        if (*f == '\0') break;
        const char *conversionStart = f++;
        if (*f == '%') {
            output.Put('%');
            ++f;
            continue;
        }
        Spec spec;
        if (!ReadSpec(f, spec)) {
            output.PutByLibrary(conversionStart, args, size);
            break;
        }
        if (spec.widthArgument || spec.precisionArgument) {
            // Looked at before they are taken: a field beyond the limit
            // leaves them to the C library.
            va_list peek;
            va_copy(peek, args);
            int width = spec.widthArgument ? va_arg(peek, int) : 0;
            const int precision = spec.precisionArgument ? va_arg(peek, int) : -1;
            va_end(peek);
            if (width < -kLargestField || width > kLargestField || precision > kLargestField) {
                output.PutByLibrary(conversionStart, args, size);
                break;
            }
            if (spec.widthArgument) {
                (void)va_arg(args, int);
                if (width < 0) {
                    spec.left = true;
                    width = -width;
                }
                spec.width = width;
            }
            if (spec.precisionArgument) {
                (void)va_arg(args, int);
                spec.precision = precision < 0 ? -1 : precision;
            }
        }
        switch (spec.conversion) {
        case 's': {
            const char *text = va_arg(args, const char *);
            // The C library's text for a null string, which only a
            // precision of 6 or more (or none) lets appear whole.
            if (text == nullptr) text = spec.precision < 0 || spec.precision >= 6 ? "(null)" : "";
            const size_t length = spec.precision < 0 ? std::strlen(text)
                                                     : strnlen(text, static_cast<size_t>(spec.precision));
            PutPadded(output, spec, text, length);
            break;
        }
        case 'c': {
            const char c = static_cast<char>(static_cast<unsigned char>(va_arg(args, int)));
            PutPadded(output, spec, &c, 1);
            break;
        }
        case 'd': case 'i': {
            intmax_t value;
            switch (spec.size) {
            case Spec::Size::Char: value = static_cast<signed char>(va_arg(args, int)); break;
            case Spec::Size::Short: value = static_cast<short>(va_arg(args, int)); break;
            case Spec::Size::Long: value = va_arg(args, long); break;
            case Spec::Size::LongLong: value = va_arg(args, long long); break;
            case Spec::Size::Max: value = va_arg(args, intmax_t); break;
            case Spec::Size::SizeT: value = va_arg(args, ssize_t); break;
            case Spec::Size::PtrDiff: value = va_arg(args, ptrdiff_t); break;
            default: value = va_arg(args, int); break;
            }
            const uintmax_t magnitude = value < 0 ? 0 - static_cast<uintmax_t>(value) : static_cast<uintmax_t>(value);
            PutInteger(output, spec, value < 0 ? '-' : spec.plus ? '+' : spec.space ? ' ' : 0, magnitude);
            break;
        }
        default: {
            uintmax_t value;
            switch (spec.size) {
            case Spec::Size::Char: value = static_cast<unsigned char>(va_arg(args, unsigned)); break;
            case Spec::Size::Short: value = static_cast<unsigned short>(va_arg(args, unsigned)); break;
            case Spec::Size::Long: value = va_arg(args, unsigned long); break;
            case Spec::Size::LongLong: value = va_arg(args, unsigned long long); break;
            case Spec::Size::Max: value = va_arg(args, uintmax_t); break;
            case Spec::Size::SizeT: value = va_arg(args, size_t); break;
            case Spec::Size::PtrDiff: value = static_cast<uintmax_t>(va_arg(args, ptrdiff_t)); break;
            default: value = va_arg(args, unsigned); break;
            }
            PutInteger(output, spec, 0, value);
            break;
        }
        }
    }
    return output.Finish(size);
}

int FormatText(char *out, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const int length = FormatTextV(out, size, format, args);
    va_end(args);
    return length;
}

} // namespace zephrane
