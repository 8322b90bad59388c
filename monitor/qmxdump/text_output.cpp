// text_output.cpp - buffered output and the tree printer of qmxdump.
#include "text_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture_file.h"

namespace qmx::dump {

TextOutput::TextOutput(int fd, size_t bufferSize, bool utf8)
    : fd_(fd), utf8_(utf8), capacity_(std::max<size_t>(bufferSize, 1)),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_ + kBlock)) {}

TextOutput::~TextOutput() { Flush(); }

void TextOutput::Drain() {
    if (!failed_ && used_ > 0 && !WriteFully(fd_, buffer_.get(), used_)) {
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
    static constexpr char kBlanks[kBlock + 1] = "                ";
    size_t need = indent + text.size() + 1;
    if (need > capacity_ - used_) Drain();
    if (need <= capacity_ - used_ && indent <= kBlock) {
        // The common case, a row that fits: written straight into the
        // buffer, the blanks with one fixed-size copy. Most rows are plain,
        // told in the pass that copies them; the others are then filtered
        // in place block by block, which the compiler does with vector
        // instructions. Bytes beyond the line that the blocks touch are in
        // the slack or overwritten by the next line; the line end is written
        // after the filter.
        char *p = buffer_.get() + used_;
        std::memcpy(p, kBlanks, kBlock);
        p += indent;
        if (zephrane::terminal::CopyPrintableAscii(p, text)) {
            p[text.size()] = '\n';
            used_ += need;
            return;
        }
        for (char *block = p; block < p + text.size(); block += kBlock)
            for (size_t i = 0; i < kBlock; ++i) block[i] = Printable(block[i]);
        // Bytes from 80 up are rare in rows; only they can start a C1
        // control or an override, which may take several bytes to one '.'.
        size_t length = zephrane::terminal::IsAscii(text)
                            ? text.size()
                            : zephrane::terminal::MaskControls(p, text.size(), utf8_);
        p[length] = '\n';
        used_ += indent + length + 1;
        return;
    }
    for (size_t i = 0; i < indent; ++i) Put(' ');
    while (!text.empty()) {
        zephrane::terminal::Unit unit = zephrane::terminal::NextUnit(text, utf8_);
        if (unit.control) {
            Put('.');
        } else {
            for (size_t i = 0; i < unit.length; ++i) Put(text[i]);
        }
        text.remove_prefix(unit.length);
    }
    Put('\n');
}

RowHandle TreePrinter::InsertRow(RowHandle parent, const char *text, int, int32_t) {
    RowHandle depth = parent == kNoRow ? 0 : parent;
    out_.AppendLine(2 * depth, text != nullptr ? std::string_view(text) : std::string_view());
    ++rows_;
    return depth + 1;
}

} // namespace qmx::dump
