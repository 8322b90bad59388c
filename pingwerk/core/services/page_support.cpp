// page_support.cpp - the number fields of the pages.
#include "page_support.h"

#include <cctype>

namespace pingwerk {

uint32_t ReadUnsignedField(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return 0;
    }
    uint64_t number = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return 0;
        }
        number = number * 10 + static_cast<uint64_t>(c - '0');
        if (number > UINT32_MAX) {
            return 0;
        }
    }
    return static_cast<uint32_t>(number);
}

} // namespace pingwerk
