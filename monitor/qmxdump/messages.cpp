// messages.cpp - a formatted message, escaped for the terminal.
#include "messages.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "zephrane/terminal_text.h"

namespace qmx::dump {

void Message(FILE *err, const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<size_t>(length));
    std::string shown;
    zephrane::terminal::AppendEscaped(shown, text, zephrane::terminal::Utf8Locale(), true);
    std::fwrite(shown.data(), 1, shown.size(), err);
}

HeldMessages::HeldMessages() : held_(open_memstream(&text_, &size_)) {}

HeldMessages::~HeldMessages() {
    if (held_ != nullptr) std::fclose(held_);
    std::free(text_);
}

void HeldMessages::Release(FILE *err) {
    if (held_ == nullptr) return;
    // Closing sets text_ and size_ to all that was written.
    std::fclose(held_);
    held_ = nullptr;
    if (size_ > 0) std::fwrite(text_, 1, size_, err);
}

} // namespace qmx::dump
