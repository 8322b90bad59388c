// xdr_rows.cpp - the walker that turns tables of XDR rows into detail lines.
#include "xdr_rows.h"

#include <cstdio>
#include <ctime>

#include "text_payload.h"

namespace qmx::rpc {

namespace {

constexpr int64_t kHandleBytes = 32;

const char *const kMonthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                   "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// label followed by the handle's bytes, each in byteFormat, no separators.
void HandleLine(XdrWalk &walk, const char *label, const char *byteFormat) {
    auto bytes = walk.out.xdr().bytes(walk.at, kHandleBytes);
    if (bytes.empty()) return walk.out.shortFrame();
    char text[QMX_TEXT_SIZE];
    TextBuilder line(text);
    line.append(label);
    for (uint8_t b : bytes) line.appendf(byteFormat, b);
    walk.out.add(walk.at, kHandleBytes, "%s", text);
    walk.at += kHandleBytes;
}

void CountedRow(XdrWalk &walk, const XdrRow &r) {
    XdrOpaque item = walk.out.opaque(walk.at);
    // Sizes print as the 32-bit words they are on the wire.
    int size = static_cast<int32_t>(static_cast<uint32_t>(item.padded()));
    int length = static_cast<int32_t>(item.length);
    LineText text(item.text);
    DetailWriter &out = walk.out;
    switch (r.kind) {
    case RowKind::Text: out.add(item.dataOffset(), item.padded(), r.label, text.c_str()); break;
    case RowKind::PaddedSize: out.add(item.dataOffset(), item.padded(), r.label, size); break;
    case RowKind::PaddedSizeText:
        out.add(item.dataOffset(), item.padded(), r.label, size, text.c_str());
        break;
    case RowKind::CountText: out.add(item.dataOffset(), item.padded(), r.label, length, text.c_str()); break;
    case RowKind::CountTextSpan:
        out.add(item.dataOffset(), int64_t{item.length} + 4, r.label, length, text.c_str());
        break;
    case RowKind::TextAtLength: out.add(item.lengthOffset, int64_t{item.length} + 4, r.label, text.c_str()); break;
    default: break;
    }
    walk.at = item.end();
}

void TimeRow(XdrWalk &walk, const char *label) {
    uint32_t seconds = walk.out.word(walk.at);
    uint32_t microseconds = walk.out.word(walk.at + 4);
    char text[QMX_TEXT_SIZE] = "";
    if (walk.out.going() && !FormatTime(text, sizeof text, label, seconds, microseconds))
        return walk.out.reject();
    walk.out.add(walk.at, 8, "%s", text);
    walk.at += 8;
}

void RunRow(XdrWalk &walk, const XdrRow &r) {
    DetailWriter &out = walk.out;
    switch (r.kind) {
    case RowKind::Heading: out.add(walk.at, 0, "%s", r.label); return;
    case RowKind::HeadingProcedure: out.add(walk.at, 0, r.label, walk.procedure); return;
    case RowKind::HeadingProcedureText: out.add(walk.at, 0, r.label, walk.procedure, r.text); return;
    case RowKind::ContinueIf:
        if (walk.lastWord != r.value) out.stop();
        return;
    case RowKind::Handle: return HandleLine(walk, r.label, "%02X");
    case RowKind::HandleShortHex: return HandleLine(walk, r.label, "%X");
    case RowKind::Text:
    case RowKind::PaddedSize:
    case RowKind::PaddedSizeText:
    case RowKind::CountText:
    case RowKind::CountTextSpan:
    case RowKind::TextAtLength: return CountedRow(walk, r);
    case RowKind::Time: return TimeRow(walk, r.label);
    case RowKind::Data:
        out.add(walk.at, walk.lastWord, "%s", r.label);
        walk.at += PaddedLength(walk.lastWord);
        return;
    case RowKind::Include: return RunRows(walk, {r.rows, r.rowCount});
    case RowKind::Walk: return r.walk(walk);
    default: break;
    }
    // The word kinds.
    uint32_t value = out.word(walk.at);
    walk.lastWord = value;
    switch (r.kind) {
    case RowKind::Signed: out.add(walk.at, 4, r.label, static_cast<int32_t>(value)); break;
    case RowKind::Unsigned: out.add(walk.at, 4, r.label, value); break;
    case RowKind::SignedTwice:
        out.add(walk.at, 4, r.label, static_cast<int32_t>(value), value);
        break;
    case RowKind::Bool: out.add(walk.at, 4, r.label, value != 0 ? "TRUE" : "FALSE"); break;
    case RowKind::Named: {
        const char *name = FindName(r.names, value);
        if (name == nullptr) return out.reject();
        out.add(walk.at, 4, r.label, static_cast<int32_t>(value), name);
        break;
    }
    default: break; // SkipWord
    }
    walk.at += 4;
}

} // namespace

const char *FindName(std::span<const ValueName> table, uint32_t value) {
    for (const ValueName &entry : table)
        if (entry.value == value) return entry.name;
    return nullptr;
}

bool FormatTime(char *text, size_t size, const char *label, uint32_t seconds, uint32_t microseconds) {
    std::time_t when = static_cast<std::time_t>(int64_t{seconds} + microseconds / 1000000);
    std::tm calendar{};
    if (gmtime_r(&when, &calendar) == nullptr) return false;
    if (calendar.tm_mon < 0 || calendar.tm_mon > 11) return false;
    std::snprintf(text, size, label, calendar.tm_mday, kMonthNames[calendar.tm_mon], calendar.tm_year,
                  calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
    return true;
}

bool ListFollows(XdrWalk &walk) {
    uint32_t follows = walk.out.word(walk.at);
    walk.at += 4;
    return walk.out.going() && follows != 0;
}

void RunRows(XdrWalk &walk, std::span<const XdrRow> rows) {
    for (const XdrRow &r : rows) {
        if (!walk.out.going()) return;
        RunRow(walk, r);
    }
}

} // namespace qmx::rpc
