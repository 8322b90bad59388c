// shown_text.cpp - outside text with its terminal controls escaped, in the
// suite's one way of telling and writing them (zephrane/terminal_text.h).
#include "sniffer/shown_text.h"

#include "zephrane/terminal_text.h"

namespace sniffer {

std::string ShownText(std::string_view text, bool utf8) { return zephrane::terminal::Escaped(text, utf8); }

std::string ShownText(std::string_view text) { return zephrane::terminal::Escaped(text); }

} // namespace sniffer
