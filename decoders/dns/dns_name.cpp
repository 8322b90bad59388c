// dns_name.cpp - reading domain names with checked compression pointers.
#include "dns_name.h"

namespace qmx::dns {

namespace {

constexpr uint8_t kPointerBits = 0xC0;
constexpr int32_t kMaxNameLength = 255;

void AppendLabel(TextBuilder &text, const FrameReader &reader, int32_t at, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        uint8_t c = *reader.u8(at + i);
        if (IsPrintable(c) && c != '\\')
            text.push(static_cast<char>(c));
        else
            text.appendf("\\%03u", c);
    }
}

} // namespace

NameResult ReadName(const Message &m, int32_t at, TextBuilder &text) {
    int32_t pos = at;
    int32_t next = -1;
    int32_t lowest = at; // a pointer must point before this
    int32_t nameLength = 0;
    for (;;) {
        if (!m.has(pos, 1)) return {NameStatus::PastEnd, next};
        uint8_t length = *m.reader.u8(pos);
        if (length == 0) {
            if (next < 0) next = pos + 1;
            if (nameLength == 0) text.append("<Root>");
            return {NameStatus::Ok, next};
        }
        if ((length & kPointerBits) == kPointerBits) {
            if (!m.has(pos, 2)) return {NameStatus::PastEnd, next};
            if (next < 0) next = pos + 2;
            int64_t target = m.start + ((length & ~kPointerBits) << 8 | *m.reader.u8(pos + 1));
            if (target >= m.end) return {NameStatus::PointerPastEnd, next};
            if (target >= lowest) return {NameStatus::PointerLoop, next};
            lowest = static_cast<int32_t>(target);
            pos = lowest;
            continue;
        }
        // The two other label types (01, 10) are not in use.
        if ((length & kPointerBits) != 0) return {NameStatus::BadLabel, next};
        if (!m.has(pos + 1, length)) return {NameStatus::PastEnd, next};
        nameLength += length + 1;
        if (nameLength > kMaxNameLength) return {NameStatus::TooLong, next};
        if (nameLength != length + 1) text.push('.');
        AppendLabel(text, m.reader, pos + 1, length);
        pos += 1 + length;
    }
}

const char *NameStatusText(NameStatus status) {
    switch (status) {
    case NameStatus::Ok: return "";
    case NameStatus::PastEnd: return "name runs past the end of the message";
    case NameStatus::PointerPastEnd: return "compression pointer past the end of the message";
    case NameStatus::PointerLoop: return "compression pointer loop";
    case NameStatus::TooLong: return "name longer than 255 bytes";
    case NameStatus::BadLabel: return "unknown label type";
    }
    return "";
}

} // namespace qmx::dns
