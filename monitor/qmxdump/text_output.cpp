// text_output.cpp - buffered output and the tree printer of qmxdump.
#include "text_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture_file.h"

namespace qmx::dump {

TextOutput::TextOutput(int fd, size_t bufferSize) : fd_(fd), buffer_(std::max<size_t>(bufferSize, 1)) {}

TextOutput::~TextOutput() { Flush(); }

void TextOutput::Drain() {
    if (!failed_ && used_ > 0 && !WriteFully(fd_, buffer_.data(), used_)) {
        failed_ = true;
        error_ = errno;
    }
    used_ = 0;
}

bool TextOutput::Flush() {
    Drain();
    return !failed_;
}

static char Printable(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F ? '.' : c;
}

void TextOutput::AppendLine(size_t indent, std::string_view text) {
    size_t need = indent + text.size() + 1;
    if (need > buffer_.size() - used_) Drain();
    if (need <= buffer_.size() - used_) {
        // The common case, a row that fits: written straight into the buffer.
        char *p = buffer_.data() + used_;
        std::memset(p, ' ', indent);
        p += indent;
        for (char c : text) *p++ = Printable(c);
        *p = '\n';
        used_ += need;
        return;
    }
    for (size_t i = 0; i < indent; ++i) Put(' ');
    for (char c : text) Put(Printable(c));
    Put('\n');
}

RowHandle TreePrinter::InsertRow(RowHandle parent, const char *text, int, int32_t) {
    RowHandle depth = parent == kNoRow ? 0 : parent;
    out_.AppendLine(2 * depth, text != nullptr ? std::string_view(text) : std::string_view());
    ++rows_;
    return depth + 1;
}

} // namespace qmx::dump
