// terminal_text.h - which characters of outside text a terminal would take
// as controls, and the two safe forms of such text: controls masked as '.'
// (qmxdump's rows) or written as escapes (zreg).
//
// Controls are the C0 characters (bytes 00 to 1F), DEL (7F) and the C1
// characters, which a terminal may obey: in a single-byte locale every byte
// 80 to 9F; in a UTF-8 locale the encodings of U+0080 to U+009F, every byte
// 80 to 9F that is no part of a well-formed character, and the
// bidirectional overrides and isolates U+202A to U+202E and U+2066 to
// U+2069, which reorder what a person reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zephrane::terminal {

// True when the locale of the environment names UTF-8: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty, as the C library would pick
// it, without changing the program's own locale.
bool Utf8Locale();

// One character of a text: its length in bytes and whether it is a control.
struct Unit {
    size_t length;
    bool control;
};

// The character at the start of a non-empty text.
Unit NextUnit(std::string_view text, bool utf8);

// True when the text holds no byte from 80 up: then only the single-byte
// controls can occur, and a caller may test them alone.
bool IsAscii(std::string_view text);

// Copies the text to `to` (room for text.size() bytes, not overlapping it)
// and tells, in the same pass, whether every byte is a printable ASCII
// character (20 to 7E hexadecimal): such a text holds no control in any
// locale and is shown as it is. Works eight bytes at a time.
bool CopyPrintableAscii(char *to, std::string_view text);

// Replaces each control of text[0, length) with one '.', in place; returns
// the new length (shorter when a multi-byte control became one '.').
size_t MaskControls(char *text, size_t length, bool utf8);

// Appends text with each control written as an escape: "\xHH" for a byte,
// "\uHHHH" for a character of several bytes. keepNewlines leaves '\n'
// as it is, for texts made of lines.
void AppendEscaped(std::string &out, std::string_view text, bool utf8, bool keepNewlines = false);

// The text with its controls escaped, for a name from outside (a file, an
// adapter) that a message echoes; without utf8, in the environment's locale.
std::string Escaped(std::string_view text, bool utf8);
std::string Escaped(std::string_view text);

} // namespace zephrane::terminal
