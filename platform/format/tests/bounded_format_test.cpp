// FormatText against the C library's vsnprintf: the same text, the same
// result and the same bytes in the buffer, for every size of buffer.
#include "zephrane/bounded_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <atomic>
#include <sys/types.h>
#include <vector>

namespace {

// The formats here are made at run time, which is what is tested.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat"

template <typename... Args>
int FormatTextCall(char *out, size_t size, const std::string &format, Args... args) {
    return zephrane::FormatText(out, size, format.c_str(), args...);
}

// Both formatters on buffers of the sizes that matter: none, one byte (the
// NUL alone), cut inside the text, exactly the text, and roomy. Bytes past
// what each writes must stay as they were.
template <typename... Args>
void ExpectSame(const std::string &format, Args... args) {
    const int wanted = std::snprintf(nullptr, 0, format.c_str(), args...);
    ASSERT_EQ(FormatTextCall(nullptr, 0, format, args...), wanted) << format;
    const size_t full = wanted > 0 ? static_cast<size_t>(wanted) : 0;
    for (size_t size : {size_t{1}, full / 2, full, full + 1, full + 40}) {
        if (size == 0) continue;
        std::vector<char> ours(size + 8, '#'), theirs(size + 8, '#');
        const int got = FormatTextCall(ours.data(), size, format, args...);
        const int expected = std::snprintf(theirs.data(), size, format.c_str(), args...);
        ASSERT_EQ(got, expected) << format << " size " << size;
        ASSERT_EQ(std::memcmp(ours.data(), theirs.data(), ours.size()), 0)
            << format << " size " << size << ": \"" << std::string(ours.data(), strnlen(ours.data(), size)) << "\", wanted \""
            << std::string(theirs.data(), strnlen(theirs.data(), size)) << "\"";
    }
}

// Every flag set, width, precision and length modifier with every integer
// conversion, on the values where digits, signs and prefixes change.
TEST(BoundedFormat, IntegerConversionsMatchTheCLibrary) {
    const std::vector<std::string> flagSets = {"", "-", "+", " ", "#", "0", "-0", "+0", " 0", "#0", "-#", "+ ", "-+ #0"};
    const std::vector<std::string> widths = {"", "1", "2", "8", "25"};
    const std::vector<std::string> precisions = {"", ".", ".0", ".1", ".3", ".12"};
    const std::vector<long long> values = {0, 1, -1, 7, 8, 9, 10, 15, 16, 99, 100, 255, 256, 65535, 65536, -200,
                                           12345678, INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN, 0x7F, -0x80};
    for (const char conversion : std::string("diuoxX")) {
        for (const auto &flags : flagSets)
            for (const auto &width : widths)
                for (const auto &precision : precisions)
                    for (long long value : values) {
                        const std::string head = "<%" + flags + width + precision;
                        const std::string tail = std::string(1, conversion) + ">";
                        ExpectSame(head + tail, static_cast<int>(value));
                        ExpectSame(head + "hh" + tail, static_cast<int>(value));
                        ExpectSame(head + "h" + tail, static_cast<int>(value));
                        ExpectSame(head + "l" + tail, static_cast<long>(value));
                        ExpectSame(head + "ll" + tail, value);
                        ExpectSame(head + "j" + tail, static_cast<intmax_t>(value));
                        ExpectSame(head + "z" + tail, static_cast<ssize_t>(value));
                        ExpectSame(head + "t" + tail, static_cast<ptrdiff_t>(value));
                    }
    }
}

TEST(BoundedFormat, WidthsAndPrecisionsFromArguments) {
    for (int width : {-30, -5, -1, 0, 1, 4, 30})
        for (int precision : {-3, -1, 0, 2, 9}) {
            ExpectSame("[%*d|%.*d|%*.*x]", width, -42, precision, 42, width, precision, 0xBEEF);
            ExpectSame("[%-*s|%.*s|%*.*s]", width, "text", precision, "abcdefghijk", width, precision, "xyz");
            ExpectSame("[%*c]", width, 'q');
        }
}

TEST(BoundedFormat, StringsAndCharacters) {
    const std::string longText(300, 'L');
    const char *texts[] = {"", "a", "Destination", "Gr\xC3\xBC\xC3\x9F" "e", "tab\there", longText.c_str()};
    for (const char *text : texts)
        for (const char *form : {"%s", "<%s>", "%20s", "%-20s", "%.0s", "%.3s", "%.300s", "%5.2s", "%-5.2s|"}) {
            ExpectSame(form, text);
        }
    // A precision lets the text end without its NUL.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    ExpectSame("%.4s|%.2s", unterminated, unterminated);
    for (int c : {int{'A'}, int{' '}, 0x7F, 0xC3, 0x1B, 0})
        for (const char *form : {"%c", "[%c]", "%3c", "%-3c|"}) ExpectSame(form, c);
}

// Typical lines of the decoders, whole, and literal text around conversions.
TEST(BoundedFormat, DecoderLines) {
    ExpectSame("Source IP      : %03u.%03u.%03u.%03u", 192u, 168u, 0u, 1u);
    ExpectSame("Destination : %02X:%02X:%02X:%02X:%02X:%02X", 0u, 0xA0u, 0x24u, 0x12u, 0x34u, 0x56u);
    ExpectSame("%8lu  %02d:%02d:%02d.%03d  %s", 12345ul, 10, 0, 59, 7, "ETHERNET  Type 0800 (IP)");
    ExpectSame("Flags : %04X (%s%s%s)  %d%% of %u", 0x18u, "ACK ", "", "PSH", 50, 100u);
    ExpectSame("%%%s%%", "x");
    ExpectSame("no conversion at all");
    ExpectSame("");
    ExpectSame("%5%|", 1);
}

// Forms the formatter leaves to the C library still give its text.
TEST(BoundedFormat, OtherFormsGoToTheCLibrary) {
    ExpectSame("%f %e %g %a|%d", 3.25, 1e10, 0.5, 2.0, 7);
    ExpectSame("%p", static_cast<void *>(nullptr));
    ExpectSame("%s and %d", static_cast<const char *>(nullptr), 3);
    ExpectSame("%05s|%+c", "ab", 'z');
    ExpectSame("%2$d %1$d", 1, 2);
    ExpectSame("%'d", 1234567);
    ExpectSame("%ls", L"wide");
    ExpectSame("%Lf", 1.5L);
    ExpectSame("ends with %");
    ExpectSame("%99999d|%.99999d", 1, 2);
}

// Formats are read once and kept under their address: literals (whose text
// cannot change) and texts in writable memory, which may hold another format
// at the same address later, must give the C library's text on every call.
#define EXPECT_SAME_EACH_TIME(format, ...)                                                   \
    for (int call = 0; call < 3; ++call) {                                                   \
        char ours[96], theirs[96];                                                           \
        EXPECT_EQ(zephrane::FormatText(ours, sizeof ours, format, __VA_ARGS__),              \
                  std::snprintf(theirs, sizeof theirs, format, __VA_ARGS__));                \
        EXPECT_STREQ(ours, theirs) << format;                                                \
    }

TEST(BoundedFormat, FormatsKeptUnderTheirAddressStayRight) {
    for (unsigned value : {0u, 7u, 255u, 65535u, 4000000000u}) {
        EXPECT_SAME_EACH_TIME("Source IP      : %03u.%03u.%03u.%03u", value & 255, value >> 8 & 255, 1u, 2u);
        EXPECT_SAME_EACH_TIME("%02X:%02X %04X %08X|%x|%u|%d", value & 255, value, value, value, value, value,
                              static_cast<int>(value));
        EXPECT_SAME_EACH_TIME("%-6s|%5s|%.2s|%c|%%|%lu", "IP", "ARP", "TCP", 'x', static_cast<unsigned long>(value));
        EXPECT_SAME_EACH_TIME("%*d|%-*u|%.*s", 6, static_cast<int>(value), -4, value, 2, "abc");
    }
    // One writable buffer, a new format in it each time.
    char format[64];
    for (const char *text : {"%u-%u", "%x|%X", "%5u", "%-5u|", "%o", "%u-%u", "%c%c"}) {
        std::snprintf(format, sizeof format, "%s", text);
        EXPECT_SAME_EACH_TIME(format, 77u, 78u);
    }
    // Formats too long or of too many conversions to keep.
    EXPECT_SAME_EACH_TIME("%u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %u", 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u,
                          9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u);
    const std::string longFormat = std::string(200, '-') + "%u";
    EXPECT_SAME_EACH_TIME(longFormat.c_str(), 5u);
}

// Many threads at once, each with formats of its own and shared ones: the
// table of kept formats is shared without locks.
TEST(BoundedFormat, ThreadsShareTheKeptFormats) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            std::vector<std::string> own;
            for (int i = 0; i < 40; ++i) own.push_back("<" + std::to_string(t) + ":" + std::to_string(i) + " %u %04X>");
            for (int round = 0; round < 200; ++round)
                for (const std::string &format : own) {
                    char ours[64], theirs[64];
                    zephrane::FormatText(ours, sizeof ours, format.c_str(), static_cast<unsigned>(round), 0xABCu);
                    std::snprintf(theirs, sizeof theirs, format.c_str(), static_cast<unsigned>(round), 0xABCu);
                    char shared[64];
                    zephrane::FormatText(shared, sizeof shared, "Flags : %02X %s", static_cast<unsigned>(t), "set");
                    if (std::strcmp(ours, theirs) != 0 || std::strcmp(shared, ("Flags : 0" + std::to_string(t) + " set").c_str()) != 0)
                        ++wrong;
                }
        });
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(BoundedFormat, EverySizeOfBufferCutsAndTerminatesAsTheCLibrary) {
    const char *format = "%8lu  %02d:%02d:%02d.%03d  %-6s|%#x";
    const int length = std::snprintf(nullptr, 0, format, 7ul, 1, 2, 3, 4, "IP", 255u);
    for (int size = 0; size <= length + 2; ++size) {
        char ours[64], theirs[64];
        std::memset(ours, '#', sizeof ours);
        std::memset(theirs, '#', sizeof theirs);
        EXPECT_EQ(zephrane::FormatText(ours, static_cast<size_t>(size), format, 7ul, 1, 2, 3, 4, "IP", 255u),
                  std::snprintf(theirs, static_cast<size_t>(size), format, 7ul, 1, 2, 3, 4, "IP", 255u));
        EXPECT_EQ(std::memcmp(ours, theirs, sizeof ours), 0) << "size " << size;
    }
}

} // namespace
