// json_rows.cpp - JSON lines of decoded frames.
#include "json_rows.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace qmx::dump {

namespace {

// The length of the well-formed UTF-8 sequence at text[0] (2 to 4), or 0.
size_t Utf8Length(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        // No overlong forms and no surrogates.
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F)) return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) return 0;
        return 4;
    }
    return 0;
}

char *EscapeByte(unsigned char c, char *out) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::memcpy(out, "\\u00", 4);
    out[4] = kHex[c >> 4];
    out[5] = kHex[c & 15];
    return out + 6;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace

// Bytes that a JSON string cannot hold as they are (controls, the quote, the
// backslash) or that start a multi-byte character, which must be checked.
constexpr bool Plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

size_t EscapeJson(std::string_view text, char *out) {
    char *start = out;
    size_t i = 0;
    while (i < text.size()) {
        // Runs of plain bytes, nearly every text, are copied whole.
        size_t run = i;
        while (run < text.size() && Plain(static_cast<unsigned char>(text[run]))) ++run;
        if (run > i) {
            std::memcpy(out, text.data() + i, run - i);
            out += run - i;
            i = run;
            if (i == text.size()) break;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t n = Utf8Length(text.substr(i));
            if (n == 0) {
                out = EscapeByte(c, out);
                ++i;
            } else {
                std::memcpy(out, text.data() + i, n);
                out += n;
                i += n;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(c);
        } else if (c < 0x20) {
            out = EscapeByte(c, out);
        } else {
            *out++ = static_cast<char>(c);
        }
        ++i;
    }
    return static_cast<size_t>(out - start);
}

bool SplitNameValue(std::string_view text, std::string_view *name, std::string_view *value) {
    for (size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        if (colon + 1 < text.size() && !Blank(text[colon + 1])) continue;
        std::string_view before = Trim(text.substr(0, colon));
        if (before.empty()) return false;
        *name = before;
        *value = Trim(text.substr(colon + 1));
        return true;
    }
    return false;
}

void JsonRows::String(std::string_view text) {
    // A text is at most a row's 255 bytes; each may take six escaped.
    char *p = out_.Reserve(text.size() * 6 + 2);
    *p = '"';
    size_t n = 1 + EscapeJson(text, p + 1);
    p[n++] = '"';
    out_.Commit(n);
}

void JsonRows::Number(int64_t value) {
    char *p = out_.Reserve(24);
    out_.Commit(static_cast<size_t>(std::to_chars(p, p + 24, value).ptr - p));
}

void JsonRows::Time(uint32_t timestamp) {
    time_t second = midnight_ + static_cast<time_t>(timestamp / 1000);
    if (second != cachedSecond_) {
        struct tm utc{};
        gmtime_r(&second, &utc);
        std::strftime(cachedText_, sizeof cachedText_, "%Y-%m-%dT%H:%M:%S", &utc);
        cachedSecond_ = second;
    }
    char *p = out_.Reserve(40);
    int n = std::snprintf(p, 40, "\"%s.%03uZ\"", cachedText_, static_cast<unsigned>(timestamp % 1000));
    out_.Commit(n > 0 ? static_cast<size_t>(n) : 0);
}

void JsonRows::BeginFrame(uint32_t sequence, uint32_t timestamp, uint32_t length) {
    sequence_ = sequence;
    timestamp_ = timestamp;
    length_ = length;
    frameOpen_ = layerOpen_ = detailsOpen_ = false;
}

void JsonRows::LayerShown(const char *decoder, int level, int32_t offset, int32_t headerLength,
                          const char *summary) {
    if (!frameOpen_) {
        out_.Append("{\"frame\":");
        Number(sequence_);
        out_.Append(",\"time\":");
        Time(timestamp_);
        out_.Append(",\"length\":");
        Number(length_);
        out_.Append(",\"layers\":[");
        frameOpen_ = true;
    } else {
        out_.Append(detailsOpen_ ? "]}," : "},");
    }
    out_.Append("{\"decoder\":");
    String(decoder);
    out_.Append(",\"level\":");
    Number(level);
    out_.Append(",\"offset\":");
    Number(offset);
    out_.Append(",\"length\":");
    Number(headerLength);
    out_.Append(",\"summary\":");
    String(summary);
    layerOpen_ = true;
    detailsOpen_ = false;
}

RowHandle JsonRows::InsertRow(RowHandle parent, const char *text, int image, int32_t itemData) {
    // A layer's row was announced by LayerShown; only detail lines (image 0)
    // add to the object.
    if (image != 0 || !layerOpen_) return parent == kNoRow ? 1 : parent + 1;
    out_.Append(detailsOpen_ ? ",{\"text\":" : ",\"details\":[{\"text\":");
    detailsOpen_ = true;
    std::string_view line = text != nullptr ? std::string_view(text) : std::string_view();
    String(line);
    out_.Append(",\"offset\":");
    Number(PackedOffset(itemData));
    out_.Append(",\"length\":");
    Number(PackedLength(itemData));
    std::string_view name, value;
    if (SplitNameValue(line, &name, &value)) {
        out_.Append(",\"name\":");
        String(name);
        out_.Append(",\"value\":");
        String(value);
    }
    out_.Append("}");
    return parent + 1;
}

void JsonRows::EndFrame() {
    if (!frameOpen_) return;
    out_.Append(detailsOpen_ ? "]}]}\n" : "}]}\n");
    frameOpen_ = layerOpen_ = detailsOpen_ = false;
}

} // namespace qmx::dump
