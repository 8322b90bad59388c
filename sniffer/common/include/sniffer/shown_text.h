// shown_text.h - text from outside (adapter names, file names, descriptions)
// as it is printed for a person. Characters that a terminal takes as
// controls are written visibly as \xHH escapes, one per byte, so that a name
// cannot move the cursor, recolour the screen or reorder the line.
//
// Which characters are controls depends on how the terminal reads bytes:
// always the C0 controls and DEL; in a UTF-8 locale also the encodings of
// U+0080 to U+009F, the bidirectional embeddings, overrides and isolates
// (U+202A to U+202E, U+2066 to U+2069) and bytes that are not UTF-8; in any
// other locale the bytes 80 to 9F hex (the 8-bit controls, CSI among them).
#pragma once

#include <string>
#include <string_view>

namespace sniffer {

std::string ShownText(std::string_view text, bool utf8);

// ShownText for the program's character locale, which the program has set
// with setlocale(LC_CTYPE, "") before.
std::string ShownText(std::string_view text);

// Whether the character locale reads text as UTF-8.
bool LocaleIsUtf8();

} // namespace sniffer
