// service_messages.cpp - formatting a message and printing it visibly.
#include "service_messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "sniffer/shown_text.h"

namespace sniffer {

void Say(const char *format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    const std::string line = "snifferd: " + ShownText(text) + "\n";
    std::fputs(line.c_str(), stderr);
}

} // namespace sniffer
