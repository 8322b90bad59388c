// service_messages.cpp - formatting a message and printing it visibly.
#include "service_messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "sniffer/shown_text.h"

namespace sniffer {

void Say(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    // Measured first, so that a long path is not cut off before the reason.
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    const std::string line = "snifferd: " + ShownText(text) + "\n";
    std::fputs(line.c_str(), stderr);
}

} // namespace sniffer
