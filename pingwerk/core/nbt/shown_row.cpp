// shown_row.cpp - the controls of a row masked field by field.
#include "shown_row.h"

#include "zephrane/terminal_text.h"

namespace pingwerk {

std::string ShownRow(std::string_view row, bool utf8)
{
    std::string shown;
    shown.reserve(row.size());
    for (;;) {
        const size_t tab = row.find('\t');
        std::string field(row.substr(0, tab));
        field.resize(zephrane::terminal::MaskControls(field.data(), field.size(), utf8));
        shown += field;
        if (tab == std::string_view::npos)
            return shown;
        shown += '\t';
        row.remove_prefix(tab + 1);
    }
}

} // namespace pingwerk
