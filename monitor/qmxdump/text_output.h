// text_output.h - qmxdump's output: a fixed buffer in front of a file
// descriptor, and the row sink that prints the tree into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "parser_table.h"
#include "zephrane/terminal_text.h"

namespace qmx::dump {

// Collects output and writes it in large pieces; a failed write is kept
// and reported by failed() and Flush().
class TextOutput {
public:
    // utf8: whether the terminal controls to mask include the UTF-8 forms
    // (see zephrane/terminal_text.h); by default the environment's locale
    // decides.
    explicit TextOutput(int fd, size_t bufferSize = 64 * 1024, bool utf8 = zephrane::terminal::Utf8Locale());
    ~TextOutput();
    TextOutput(const TextOutput &) = delete;
    TextOutput &operator=(const TextOutput &) = delete;

    // Appends a line: `indent` spaces, the text with every terminal control
    // (bytes below 20 hexadecimal and 7F; C1 controls, and in UTF-8 locales
    // the bidirectional overrides) shown as one '.', so that a row stays one
    // line and sends nothing to a terminal but text, and '\n'.
    void AppendLine(size_t indent, std::string_view text);
    // Room for n bytes (at most the buffer's size) at the end of the
    // output, to be filled and then kept with Commit(k), k <= n.
    char *Reserve(size_t n) {
        if (n > capacity_ - used_) Drain();
        return buffer_.get() + used_;
    }
    void Commit(size_t n) { used_ += n; }
    void Append(std::string_view text) {
        std::memcpy(Reserve(text.size()), text.data(), text.size());
        Commit(text.size());
    }
    // Writes what is buffered; false when any write has failed.
    bool Flush();
    bool failed() const { return failed_; }
    int error() const { return error_; }

private:
    // The fast path of AppendLine writes whole blocks of this many bytes,
    // past the line's end into bytes that later lines overwrite; the
    // buffer holds that many beyond its capacity.
    static constexpr size_t kBlock = 16;

    void Drain();
    void Put(char c) {
        if (used_ == capacity_) Drain();
        buffer_[used_++] = c;
    }

    int fd_;
    bool utf8_;
    size_t capacity_;
    // Not zero-filled: its pages are only touched as output fills them.
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

// Prints each row as the decode chain inserts it: two spaces per depth,
// then the row's text. Rows arrive in display order, since the chain always
// appends to a row that is the last of its level. The chain uses a row
// handle only to name the parent of later rows, and a row here needs nothing
// of its parent but its depth: a row's handle is its depth plus one.
class TreePrinter final : public RowSink {
public:
    explicit TreePrinter(TextOutput &out) : out_(out) {}
    RowHandle InsertRow(RowHandle parent, const char *text, int image, int32_t itemData) override;
    uint64_t rows() const { return rows_; }

private:
    TextOutput &out_;
    uint64_t rows_ = 0;
};

} // namespace qmx::dump
