// hex_view.h - the hex pane's texts: the dump of a frame, the character
// ranges that colour a layer's bytes, and a text payload shown as text.
// Pure functions; the pane itself only displays what they build.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui_ports.h"

namespace qmx {

// Characters of one full dump line: "%04lX  ", 16 times "%02X " or three
// spaces, one space, 16 characters, CR LF.
inline constexpr uint32_t kHexLineChars = 73;

// One line per started 16 bytes; an empty frame gives an empty text.
std::string HexDumpText(std::span<const uint8_t> frame);

// The ranges of the dump's text that hold the hexadecimal digits of bytes
// offset to offset + length - 1, one per line; none when both are 0. A range
// that ends on a line boundary colours nothing on its last line.
std::vector<CharRange> HighlightRanges(uint32_t offset, uint32_t length);

// The frame's bytes from offset to its end as single-byte characters, ending
// at the first zero byte; empty when offset lies at or past the end.
std::string TextFromOffset(std::span<const uint8_t> frame, uint32_t offset);

} // namespace qmx
