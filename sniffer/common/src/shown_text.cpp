// shown_text.cpp - outside text with its terminal controls escaped, in the
// suite's one way of telling and writing them (zephrane/terminal_text.h).
#include "sniffer/shown_text.h"

#include "zephrane/terminal_text.h"

namespace sniffer {

std::string ShownText(std::string_view text, bool utf8) {
    std::string out;
    out.reserve(text.size());
    zephrane::terminal::AppendEscaped(out, text, utf8);
    return out;
}

std::string ShownText(std::string_view text) { return ShownText(text, zephrane::terminal::Utf8Locale()); }

} // namespace sniffer
