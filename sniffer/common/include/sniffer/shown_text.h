// shown_text.h - text from outside (adapter names, file names, descriptions)
// as it is printed for a person. Characters that a terminal takes as
// controls are written visibly (\xHH for a byte, \uHHHH for a character),
// so that a name cannot move the cursor, recolour the screen or reorder the
// line. Which characters are controls is zephrane/terminal_text.h's rule.
#pragma once

#include <string>
#include <string_view>

namespace sniffer {

std::string ShownText(std::string_view text, bool utf8);

// ShownText for the locale of the environment.
std::string ShownText(std::string_view text);

} // namespace sniffer
