// shown_row.h - a row of the NBT page's list as it may be shown: the names
// in it come from other machines, so each control character of the row
// (C0, DEL, C1 and, in UTF-8 text, the bidirectional overrides and
// isolates) shows as one '.', in the suite's one way of telling them
// (zephrane/terminal_text.h). The tabs between the fields stay.
#pragma once

#include <string>
#include <string_view>

namespace pingwerk {

// utf8: the row is read as UTF-8 (the window, a UTF-8 terminal), else as
// single bytes.
std::string ShownRow(std::string_view row, bool utf8);

} // namespace pingwerk
