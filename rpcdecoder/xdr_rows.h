// xdr_rows.h - detail rows as data: a program's arguments and results are
// described by tables of rows (a kind and the line's label, written out in
// full), and one walker reads them in XDR order and writes their lines.
//
// The walker keeps a cursor: each row reads its item at the cursor and moves
// it past the item, so a table lists the fields in wire order and no offsets.
// Every read goes through the DetailWriter, so a walk never passes the frame
// or the line budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "detail_writer.h"

namespace qmx::rpc {

// One entry of a value-to-name table.
struct ValueName {
    uint32_t value;
    const char *name;
};

// The name of value, or nullptr when the table does not name it.
const char *FindName(std::span<const ValueName> table, uint32_t value);

enum class RowKind : uint8_t {
    Heading,              // a line of length 0 at the cursor; label is plain text
    HeadingProcedure,     // the same, the label's %d is the procedure
    HeadingProcedureText, // the same with %d the procedure and %s the row's text
    Signed,               // a word, shown as int32 ("%d")
    Unsigned,             // a word, shown as uint32 ("%u", "%08X")
    SignedTwice,          // a word given twice, as int32 then as uint32 ("%d (%2X)")
    Bool,                 // a word, shown as "TRUE" (non-zero) or "FALSE"
    Named,                // a word and its name; a value the table lacks rejects
    SkipWord,             // a word that gets no line
    ContinueIf,           // no line: the walk ends unless the last word read is value
    Handle,               // 32 bytes, label then each byte as "%02X"
    HandleShortHex,       // 32 bytes, label then each byte as "%X"
    Text,                 // a string: at its bytes, padded length, shows its text
    PaddedSize,           // a netobj: at its bytes, padded length, shows that length
    PaddedSizeText,       // at its bytes, padded length, shows that length and the text
    CountText,            // at its bytes, padded length, shows its length word and text
    CountTextSpan,        // at its bytes, length word + 4 bytes, shows length and text
    TextAtLength,         // at its length word, length word + 4 bytes, shows the text
    Time,                 // seconds and microseconds, as a UTC calendar time
    Data,                 // bytes as many as the last word read; label is plain text
    Include,              // the rows of another table
    Walk,                 // a list walk written in code
};

struct XdrWalk;
using WalkFn = void (*)(XdrWalk &walk);

struct XdrRow {
    RowKind kind = RowKind::SkipWord;
    const char *label = nullptr;
    std::span<const ValueName> names = {}; // Named
    const XdrRow *rows = nullptr;          // Include
    size_t rowCount = 0;
    uint32_t value = 0;                    // ContinueIf
    const char *text = nullptr;            // HeadingProcedureText
    WalkFn walk = nullptr;                 // Walk
};

// The state of one walk over a message's arguments or results.
struct XdrWalk {
    DetailWriter &out;
    int64_t at;              // cursor: frame offset of the next item
    int32_t procedure;       // for the procedure headings
    uint32_t lastWord = 0;   // the last word a row read
};

void RunRows(XdrWalk &walk, std::span<const XdrRow> rows);

// Rows assembled at compile time from a program's label tables, for members
// that share one wire layout (see nlm.cpp).
template <size_t N>
struct RowList {
    XdrRow rows[N] = {};
    size_t count = 0;
    constexpr void push(const XdrRow &r) { rows[count++] = r; }
    constexpr std::span<const XdrRow> span() const { return {rows, count}; }
};

// Reads the value-follows word of an XDR list at the cursor and moves past
// it; true when an element follows and the walk may go on.
bool ListFollows(XdrWalk &walk);

// The text of an XDR time (seconds and microseconds, whole seconds in UTC)
// in a "%d-%s-%d %d:%d:%d GMT" label; false when it cannot be converted.
bool FormatTime(char *text, size_t size, const char *label, uint32_t seconds, uint32_t microseconds);

// Row constructors, so that tables read as lists of labelled fields.
namespace row {
constexpr XdrRow Heading(const char *label) { return {RowKind::Heading, label}; }
constexpr XdrRow HeadingProcedure(const char *label) { return {RowKind::HeadingProcedure, label}; }
constexpr XdrRow HeadingProcedureText(const char *label, const char *text) {
    XdrRow r{RowKind::HeadingProcedureText, label};
    r.text = text;
    return r;
}
constexpr XdrRow Signed(const char *label) { return {RowKind::Signed, label}; }
constexpr XdrRow Unsigned(const char *label) { return {RowKind::Unsigned, label}; }
constexpr XdrRow SignedTwice(const char *label) { return {RowKind::SignedTwice, label}; }
constexpr XdrRow Bool(const char *label) { return {RowKind::Bool, label}; }
constexpr XdrRow Named(const char *label, std::span<const ValueName> names) {
    return {RowKind::Named, label, names};
}
constexpr XdrRow SkipWord() { return {RowKind::SkipWord}; }
constexpr XdrRow ContinueIf(uint32_t value) {
    XdrRow r{RowKind::ContinueIf};
    r.value = value;
    return r;
}
constexpr XdrRow Handle(const char *label) { return {RowKind::Handle, label}; }
constexpr XdrRow HandleShortHex(const char *label) { return {RowKind::HandleShortHex, label}; }
constexpr XdrRow Text(const char *label) { return {RowKind::Text, label}; }
constexpr XdrRow PaddedSize(const char *label) { return {RowKind::PaddedSize, label}; }
constexpr XdrRow PaddedSizeText(const char *label) { return {RowKind::PaddedSizeText, label}; }
constexpr XdrRow CountText(const char *label) { return {RowKind::CountText, label}; }
constexpr XdrRow CountTextSpan(const char *label) { return {RowKind::CountTextSpan, label}; }
constexpr XdrRow TextAtLength(const char *label) { return {RowKind::TextAtLength, label}; }
constexpr XdrRow Time(const char *label) { return {RowKind::Time, label}; }
constexpr XdrRow Data(const char *label) { return {RowKind::Data, label}; }
template <size_t N>
constexpr XdrRow Include(const XdrRow (&rows)[N]) {
    XdrRow r{RowKind::Include};
    r.rows = rows;
    r.rowCount = N;
    return r;
}
constexpr XdrRow Walk(WalkFn walk) {
    XdrRow r{RowKind::Walk};
    r.walk = walk;
    return r;
}
} // namespace row

} // namespace qmx::rpc
