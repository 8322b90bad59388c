// bounded_format.cpp - the conversions of bounded_format.h, written straight
// into the caller's buffer; the C library takes every other form.
//
// A conversion's whole specification is read before any of its arguments is
// taken, so when a form is met that is left to the C library, the text so
// far is already right and vsnprintf goes on from that conversion with the
// arguments not yet taken. No copy of the argument list is needed.
#include "zephrane/bounded_format.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <link.h>
#include <sys/types.h>

namespace zephrane {

namespace {

// Widths and precisions beyond this go to the C library, which knows how to
// fail on texts longer than an int can count.
constexpr int kLargestField = 1 << 16;

#define ZEPHRANE_INLINE inline __attribute__((always_inline))

// The library's copy, called: inlined, the compiler makes a string move of
// it, whose start-up costs more than the short texts here.
__attribute__((noinline)) void CopyLarge(char *to, const char *from, size_t n) { std::memcpy(to, from, n); }

// Copies n bytes with at most two fixed-size moves when n is small: the
// lines formatted here are short, and a library call per piece would cost
// more than the piece.
ZEPHRANE_INLINE void CopySmall(char *to, const char *from, size_t n) {
    if (n >= 16) {
        if (n > 32) {
            CopyLarge(to, from, n);
            return;
        }
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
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

    ZEPHRANE_INLINE void Put(char c) {
        if (p_ != end_)
            *p_++ = c;
        else
            ++lost_;
    }
    ZEPHRANE_INLINE void Put(const char *text, size_t n) {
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
    ZEPHRANE_INLINE void Fill(char c, size_t n) {
        const size_t room = static_cast<size_t>(end_ - p_);
        const size_t fits = n <= room ? n : room;
        for (size_t i = 0; i < fits; ++i) p_[i] = c;
        p_ += fits;
        lost_ += n - fits;
    }
    // Room for n bytes at once, to be written and then kept with Skip(n);
    // null when fewer fit.
    ZEPHRANE_INLINE char *Reserve(size_t n) { return n <= static_cast<size_t>(end_ - p_) ? p_ : nullptr; }
    ZEPHRANE_INLINE void Skip(size_t n) { p_ += n; }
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
        if (failed_) return -1;  // errno as the C library set it
        const size_t length = static_cast<size_t>(p_ - start_) + lost_;
        if (length > static_cast<size_t>(INT_MAX)) {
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
    // The common form done by a shorter path: %d %u %x %X of an int with a
    // width of 1 to 8 filled with zeros (%02X).
    enum class Form : uint8_t { General, ZeroFilled } form = Form::General;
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
    const bool noFlags = !spec.left && !spec.plus && !spec.space && !spec.alternate;
    const bool plain = noFlags && spec.precision < 0 && !spec.widthArgument && !spec.precisionArgument;
    const bool integer = spec.conversion != 'o' && spec.conversion != 'c' && spec.conversion != 's';
    if (plain && integer && spec.size == Spec::Size::Int && spec.zero && spec.width >= 1 && spec.width <= 8)
        spec.form = Spec::Form::ZeroFilled;
    return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10 to the power of each zero-filled width.
constexpr unsigned kPowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The two hexadecimal digits of every byte, in both cases.
struct HexPairs {
    char upper[512];
    char lower[512];
};
constexpr HexPairs kHexPairs = [] {
    HexPairs pairs{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        pairs.upper[2 * byte] = "0123456789ABCDEF"[byte >> 4];
        pairs.upper[2 * byte + 1] = "0123456789ABCDEF"[byte & 15];
        pairs.lower[2 * byte] = "0123456789abcdef"[byte >> 4];
        pairs.lower[2 * byte + 1] = "0123456789abcdef"[byte & 15];
    }
    return pairs;
}();

// The number of digits of value in base 10, 8 or 16; none for zero.
ZEPHRANE_INLINE size_t DigitCount(uintmax_t value, unsigned base) {
    size_t count = 0;
    if (base == 10) {
        for (; value >= 10000; value /= 10000) count += 4;
        return count + (value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : value != 0 ? 1 : 0);
    }
    const unsigned shift = base == 16 ? 4 : 3;
    for (; value != 0; value >>= shift) ++count;
    return count;
}

// Writes the digits of value backwards so that the last ends just before
// end. The digits are stored where they stay: copying them on from a
// buffer would read bytes of several small stores at once, which stalls.
ZEPHRANE_INLINE void WriteDigits(uintmax_t value, unsigned base, bool upper, char *end) {
    char *p = end;
    if (base == 10) {
        uint32_t small;
        while (value > UINT32_MAX) {
            const unsigned pair = static_cast<unsigned>(value % 100) * 2;
            value /= 100;
            p -= 2;
            std::memcpy(p, kDigitPairs + pair, 2);
        }
        for (small = static_cast<uint32_t>(value); small >= 100; small /= 100) {
            p -= 2;
            std::memcpy(p, kDigitPairs + (small % 100) * 2, 2);
        }
        if (small >= 10) {
            p -= 2;
            std::memcpy(p, kDigitPairs + small * 2, 2);
        } else if (small != 0) {
            *--p = static_cast<char>('0' + small);
        }
        return;
    }
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const unsigned shift = base == 16 ? 4 : 3;
    for (; value != 0; value >>= shift) *--p = digits[value & (base - 1)];
}

// Writes an integer conversion: signed conversions with their sign apart.
ZEPHRANE_INLINE void PutInteger(Output &out, const Spec &spec, char sign, uintmax_t magnitude) {
    const char conversion = spec.conversion;
    const unsigned base = conversion == 'd' || conversion == 'i' || conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
    const bool upper = conversion == 'X';
    const size_t count = DigitCount(magnitude, base);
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
    if (prefixed) out.Put(upper ? "0X" : "0x", 2);
    if (padding != 0 && zeroPadded) out.Fill('0', padding);
    if (zeros != 0) out.Fill('0', zeros);
    if (char *room = out.Reserve(count)) {
        WriteDigits(magnitude, base, upper, room + count);
        out.Skip(count);
    } else {
        char buffer[3 * sizeof(uintmax_t) + 1];
        WriteDigits(magnitude, base, upper, buffer + count);
        for (size_t i = 0; i < count; ++i) out.Put(buffer[i]);
    }
    if (padding != 0 && spec.left) out.Fill(' ', padding);
}

ZEPHRANE_INLINE void PutPadded(Output &out, const Spec &spec, const char *text, size_t length) {
    const size_t padding = static_cast<size_t>(spec.width) > length ? static_cast<size_t>(spec.width) - length : 0;
    if (padding != 0 && !spec.left) out.Fill(' ', padding);
    out.Put(text, length);
    if (padding != 0 && spec.left) out.Fill(' ', padding);
}

// ---- Formats read once ------------------------------------------------------
//
// Reading a format costs as much as writing its text, and the same few
// formats come again and again (a decoder's lines). So a format is read once
// into a list of pieces (a literal run, then a conversion) kept in a table
// under its address; a later call with the same address and the same text
// only writes. Entries are filled once and never changed after they are
// published, so threads may share the table without locks: a thread that
// finds a slot taken, or being filled, reads the format itself.

constexpr size_t kCachedText = 127;   // longer formats are read every time
constexpr size_t kCachedPieces = 15;  // as are formats of more pieces
constexpr size_t kSlots = 128;
constexpr size_t kProbes = 4;

struct Piece {
    uint8_t literalStart, literalLength;  // in the entry's copy of the text
    uint8_t conversionStart;              // where its '%' is, for the C library
    Spec spec;                            // conversion 0: a literal alone
};

struct Entry {
    std::atomic<const char *> key{nullptr};  // the format's address, once ready
    std::atomic<bool> claimed{false};
    bool usable = false;    // read into pieces; otherwise read on every call
    bool constant = false;  // the format lies in memory that cannot change
    uint8_t pieceCount = 0;
    char text[kCachedText + 1] = {};
    Piece pieces[kCachedPieces];
};

constinit Entry gTable[kSlots];

size_t SlotOf(const char *format) {
    const auto address = reinterpret_cast<uintptr_t>(format);
    return static_cast<size_t>((address ^ (address >> 7) ^ (address >> 15)) % kSlots);
}

// The read-only segments of the module this code is linked into. A format
// in one of them is a literal of that module: the same address always holds
// the same text, so a hit needs no comparison of the texts.
class ReadOnlySegments {
public:
    ReadOnlySegments() {
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *self) {
                return static_cast<ReadOnlySegments *>(self)->TakeIfOwn(*info);
            },
            this);
    }
    bool Hold(const char *text) const {
        const auto address = reinterpret_cast<uintptr_t>(text);
        for (size_t i = 0; i < count_; ++i)
            if (address >= starts_[i] && address < ends_[i]) return true;
        return false;
    }

private:
    int TakeIfOwn(const dl_phdr_info &info) {
        const auto own = reinterpret_cast<uintptr_t>(&kDigitPairs);
        bool mine = false;
        for (int i = 0; i < info.dlpi_phnum && !mine; ++i) {
            const ElfW(Phdr) &segment = info.dlpi_phdr[i];
            const uintptr_t start = info.dlpi_addr + segment.p_vaddr;
            mine = segment.p_type == PT_LOAD && own >= start && own < start + segment.p_memsz;
        }
        if (!mine) return 0;
        for (int i = 0; i < info.dlpi_phnum && count_ < kMost; ++i) {
            const ElfW(Phdr) &segment = info.dlpi_phdr[i];
            if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
            starts_[count_] = info.dlpi_addr + segment.p_vaddr;
            ends_[count_] = starts_[count_] + segment.p_memsz;
            ++count_;
        }
        return 1;
    }

    static constexpr size_t kMost = 8;
    uintptr_t starts_[kMost] = {};
    uintptr_t ends_[kMost] = {};
    size_t count_ = 0;
};

// Reads a format into pieces; false when it does not fit an entry or holds
// a form left to the C library.
bool ReadPieces(const char *format, Entry &entry) {
    const size_t length = std::strlen(format);
    if (length > kCachedText) return false;
    std::memcpy(entry.text, format, length + 1);
    const char *f = entry.text;
    uint8_t count = 0;
    for (;;) {
        if (count == kCachedPieces) return false;
        Piece &piece = entry.pieces[count++];
        const char *literal = f;
        while (*f != '\0' && *f != '%') ++f;
        piece.literalStart = static_cast<uint8_t>(literal - entry.text);
        piece.literalLength = static_cast<uint8_t>(f - literal);
        piece.conversionStart = static_cast<uint8_t>(f - entry.text);
        piece.spec = Spec{};
        if (*f == '\0') break;
        ++f;
        if (*f == '%') {
            // "%%": the first '%' ends this literal; the next starts after both.
            ++piece.literalLength;
            ++f;
            continue;
        }
        if (!ReadSpec(f, piece.spec)) return false;
    }
    entry.pieceCount = count;
    return true;
}

// The entry read for this format, or null when it has none (yet).
const Entry *Lookup(const char *format) {
    const size_t first = SlotOf(format);
    for (size_t probe = 0; probe < kProbes; ++probe) {
        Entry &entry = gTable[(first + probe) % kSlots];
        const char *key = entry.key.load(std::memory_order_acquire);
        if (key == format)
            return entry.usable && (entry.constant || std::strcmp(entry.text, format) == 0) ? &entry : nullptr;
        if (key != nullptr || entry.claimed.load(std::memory_order_relaxed)) continue;
        bool expected = false;
        if (!entry.claimed.compare_exchange_strong(expected, true, std::memory_order_relaxed)) continue;
        // A format that cannot be kept keeps its slot all the same, marked
        // so, rather than taking another slot at each call.
        entry.usable = ReadPieces(format, entry);
        static const ReadOnlySegments readOnly;
        entry.constant = readOnly.Hold(format);
        entry.key.store(format, std::memory_order_release);
        return entry.usable ? &entry : nullptr;
    }
    return nullptr;
}

} // namespace

// The arguments are taken here alone, where the list was handed in: a
// va_list passed on by value to helpers would be a copy on some machines,
// and a function that takes arguments is never inlined.
int FormatTextV(char *out, size_t size, const char *format, va_list args) {
    Output output(out, size);
    const Entry *entry = Lookup(format);
    const char *f = format;  // without an entry: where reading has come to
    uint8_t next = 0;        // with one: the next piece
    for (;;) {
        // The conversion's specification: the entry's own, or as read here
        // (and so when '*' arguments complete it).
        const Spec *found;
        Spec read;
        const char *conversionStart;
        if (entry != nullptr) {
            if (next == entry->pieceCount) break;
            const Piece &piece = entry->pieces[next++];
            output.Put(entry->text + piece.literalStart, piece.literalLength);
            if (piece.spec.conversion == 0) continue;
            found = &piece.spec;
            conversionStart = format + piece.conversionStart;
        } else {
            const char *literal = f;
            while (*f != '\0' && *f != '%') ++f;
            if (f != literal) output.Put(literal, static_cast<size_t>(f - literal));
            if (*f == '\0') break;
            conversionStart = f++;
            if (*f == '%') {
                output.Put('%');
                ++f;
                continue;
            }
            if (!ReadSpec(f, read)) {
                output.PutByLibrary(conversionStart, args, size);
                break;
            }
            found = &read;
        }
        if (found->widthArgument || found->precisionArgument) {
            // Looked at before they are taken: a field beyond the limit
            // leaves them to the C library.
            va_list peek;
            va_copy(peek, args);
            int width = found->widthArgument ? va_arg(peek, int) : 0;
            const int precision = found->precisionArgument ? va_arg(peek, int) : -1;
            va_end(peek);
            if (width < -kLargestField || width > kLargestField || precision > kLargestField) {
                output.PutByLibrary(conversionStart, args, size);
                break;
            }
            read = *found;
            if (read.widthArgument) {
                (void)va_arg(args, int);
                if (width < 0) {
                    read.left = true;
                    width = -width;
                }
                read.width = width;
            }
            if (read.precisionArgument) {
                (void)va_arg(args, int);
                read.precision = precision < 0 ? -1 : precision;
            }
            found = &read;
        }
        const Spec &spec = *found;
        if (spec.form == Spec::Form::ZeroFilled) {
            unsigned value;
            if (spec.conversion == 'd' || spec.conversion == 'i') {
                const int signedValue = va_arg(args, int);
                if (signedValue < 0) {
                    PutInteger(output, spec, '-', 0 - static_cast<uintmax_t>(static_cast<intmax_t>(signedValue)));
                    continue;
                }
                value = static_cast<unsigned>(signedValue);
            } else {
                value = va_arg(args, unsigned);
            }
            const size_t width = static_cast<size_t>(spec.width);
            char *room = output.Reserve(width);
            const bool decimal = spec.conversion != 'x' && spec.conversion != 'X';
            if (room != nullptr && decimal && value < kPowersOfTen[width]) {
                // Exactly width digits, the leading ones zeros, two at a time.
                size_t i = width;
                unsigned rest = value;
                for (; i >= 2; i -= 2, rest /= 100) std::memcpy(room + i - 2, kDigitPairs + rest % 100 * 2, 2);
                if (i == 1) room[0] = static_cast<char>('0' + rest);
                output.Skip(width);
            } else if (room != nullptr && !decimal && (width == 8 || value >> (4 * width) == 0)) {
                const char *pairs = spec.conversion == 'X' ? kHexPairs.upper : kHexPairs.lower;
                size_t i = width;
                unsigned rest = value;
                for (; i >= 2; i -= 2, rest >>= 8) std::memcpy(room + i - 2, pairs + (rest & 0xFF) * 2, 2);
                if (i == 1) room[0] = pairs[rest * 2 + 1];
                output.Skip(width);
            } else {
                PutInteger(output, spec, 0, value);
            }
            continue;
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
