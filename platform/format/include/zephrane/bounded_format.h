// bounded_format.h - printf formatting into a fixed buffer, with
// vsnprintf's contract and its exact output, several times faster for the
// conversions that decoders and row texts use.
//
// The C library's vsnprintf sets up a string stream for every call and
// copies literal text through it piece by piece; for the short lines of a
// frame's decoding that setup is most of the cost. FormatText does the
// common conversions itself, straight into the buffer:
//   d i u o x X c s %   with the flags - + space # 0, a width and a
//   precision (digits or *), and the length modifiers hh h l ll j z t.
// Anything else (floating point, %p, %n, wide characters, positional
// arguments, a null string, the ' flag ...) is handed whole to vsnprintf, so
// every format gives exactly what the C library gives.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace zephrane {

// As vsnprintf(out, size, format, args): writes at most size bytes, the
// last of them a NUL (nothing when size is 0), and returns the length the
// whole text has, or a negative value when it has none (too long for int).
int FormatTextV(char *out, size_t size, const char *format, va_list args);

int FormatText(char *out, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));

} // namespace zephrane
