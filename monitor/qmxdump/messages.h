// messages.h - qmxdump's messages on standard error. They echo outside text
// (file and adapter names, decoder names from the registry), so each goes
// out with its terminal controls escaped (zephrane/terminal_text.h).
#pragma once

#include <cstdio>

namespace qmx::dump {

// Formats the message as printf does and writes it to err, every control
// but the line breaks escaped.
void Message(FILE *err, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Messages written on one thread to be shown later, in their order, where
// another thread writes its own first: a stream in memory.
class HeldMessages {
public:
    HeldMessages();
    ~HeldMessages();
    HeldMessages(const HeldMessages &) = delete;
    HeldMessages &operator=(const HeldMessages &) = delete;

    // The stream to write them to; err itself when none could be made.
    FILE *stream(FILE *err) const { return held_ != nullptr ? held_ : err; }
    // Writes what was held to err (once the writing thread is done).
    void Release(FILE *err);

private:
    char *text_ = nullptr;
    size_t size_ = 0;
    FILE *held_ = nullptr;
};

} // namespace qmx::dump
