// messages.h - qmxdump's messages on standard error. They echo outside text
// (file and adapter names, decoder names from the registry), so each goes
// out with its terminal controls escaped (zephrane/terminal_text.h).
#pragma once

#include <cstdio>

namespace qmx::dump {

// Formats the message as printf does and writes it to err, every control
// but the line breaks escaped.
void Message(FILE *err, const char *format, ...) __attribute__((format(printf, 2, 3)));

} // namespace qmx::dump
