// reg_text_parse.cpp - turns REGEDIT4 text into a list of registry changes,
// checking the whole text before anything is applied.
#include "reg_text_parse.h"

#include <optional>

#include "key_path.h"

namespace zephrane::registry::detail {
namespace {

// Splits text into lines, dropping a CR before each LF, counting from 1.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text), done_(text.empty()) {}
    bool next(std::string_view &line) {
        if (done_) return false;
        size_t cut = rest_.find('\n');
        line = rest_.substr(0, cut);
        if (cut == std::string_view::npos) {
            done_ = true;
        } else {
            rest_.remove_prefix(cut + 1);
            done_ = rest_.empty(); // a final LF ends the last line, it starts none
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number_;
        return true;
    }
    int number() const { return number_; }

private:
    std::string_view rest_;
    bool done_;
    int number_ = 0;
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses 1 to `maxDigits` hex digits making up the whole text.
std::optional<uint32_t> ParseHex(std::string_view text, size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    uint32_t number = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        number = number * 16 + static_cast<uint32_t>(digit);
    }
    return number;
}

// Reads a quoted text at the start of `text`; `text` is left after the closing quote.
bool ReadQuoted(std::string_view &text, std::string &out, std::string &message) {
    out.clear();
    size_t i = 1; // past the opening quote
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= text.size()) break;
            char escaped = text[i + 1];
            if (escaped != '\\' && escaped != '"') {
                message = std::string("unknown escape \\") + escaped + " (write \\\\ for a backslash)";
                return false;
            }
            out += escaped;
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    message = "missing closing quote";
    return false;
}

bool ParseByteList(std::string_view list, std::vector<uint8_t> &bytes, std::string &message) {
    bytes.clear();
    list = Trim(list);
    if (list.empty()) return true;
    while (true) {
        size_t cut = list.find(',');
        std::string_view item = Trim(list.substr(0, cut));
        std::optional<uint32_t> byte = ParseHex(item, 2);
        if (!byte) {
            message = "bad byte \"" + std::string(item) + "\" in a hex list (expected two hex digits)";
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(*byte));
        if (cut == std::string_view::npos) return true;
        list.remove_prefix(cut + 1);
    }
}

// Sets `value` from a hex(N): list of type `type` (1 string, 3 binary, 4 dword).
bool ValueFromBytes(uint32_t type, std::vector<uint8_t> bytes, Value &value, std::string &message) {
    switch (type) {
    case 1:
        if (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
        value.type = ValueType::String;
        value.text.assign(bytes.begin(), bytes.end());
        return true;
    case 3:
        value.type = ValueType::Binary;
        value.bytes = std::move(bytes);
        return true;
    case 4:
        if (bytes.size() != 4) {
            message = "hex(4) needs exactly four bytes";
            return false;
        }
        value.type = ValueType::Dword;
        value.dword = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                      static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        return true;
    default:
        message = "unsupported value type hex(" + std::to_string(type) + ")";
        return false;
    }
}

class Parser {
public:
    Parser(std::string_view text, std::vector<RegTextChange> &changes, RegTextError &error)
        : lines_(text), changes_(changes), error_(error) {}

    bool run() {
        std::string_view line;
        if (!lines_.next(line)) return fail(1, "empty input: the first line must be REGEDIT4");
        if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3); // a UTF-8 byte order mark
        if (Trim(line) != "REGEDIT4") return fail("the first line must be REGEDIT4");
        while (lines_.next(line)) {
            line = Trim(line);
            if (line.empty() || line.front() == ';') continue;
            int number = lines_.number();
            bool ok = line.front() == '[' ? keyLine(line, number)
                      : (line.front() == '"' || line.front() == '@') ? valueLine(line, number)
                      : fail(number, "expected [key], \"name\"=value, a ; comment or a blank line");
            if (!ok) return false;
        }
        return true;
    }

private:
    enum class Section { None, Key, DeletedKey };

    bool fail(std::string message) { return fail(lines_.number(), std::move(message)); }
    bool fail(int line, std::string message) {
        error_.line = line;
        error_.message = std::move(message);
        return false;
    }

    bool keyLine(std::string_view line, int number) {
        if (line.back() != ']') return fail(number, "missing ] at the end of the key line");
        std::string_view inner = line.substr(1, line.size() - 2);
        bool remove = !inner.empty() && inner.front() == '-';
        if (remove) inner.remove_prefix(1);
        KeyPath parsed;
        if (ParseKeyPath(inner, parsed) != REG_OK) return fail(number, "malformed key path");
        if (remove && parsed.names.empty()) return fail(number, "a root key cannot be deleted");
        RegTextChange change;
        change.kind = remove ? RegTextChange::Kind::DeleteKey : RegTextChange::Kind::OpenKey;
        change.line = number;
        change.keyPath = inner;
        changes_.push_back(std::move(change));
        section_ = remove ? Section::DeletedKey : Section::Key;
        return true;
    }

    bool valueLine(std::string_view line, int number) {
        if (section_ == Section::None) return fail(number, "a value before the first [key] line");
        if (section_ == Section::DeletedKey) return fail(number, "a value under a deleted [-key]");
        RegTextChange change;
        change.line = number;
        std::string message;
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else if (!ReadQuoted(line, change.name, message)) {
            return fail(number, "value name: " + message);
        }
        if (!IsValidValueName(change.name)) return fail(number, "malformed value name");
        line = Trim(line);
        if (line.empty() || line.front() != '=') return fail(number, "expected = after the value name");
        line = Trim(line.substr(1));
        if (!valueData(line, change, message)) return fail(number, message);
        changes_.push_back(std::move(change));
        return true;
    }

    bool valueData(std::string_view data, RegTextChange &change, std::string &message) {
        change.kind = RegTextChange::Kind::SetValue;
        if (data == "-") {
            change.kind = RegTextChange::Kind::DeleteValue;
            return true;
        }
        if (!data.empty() && data.front() == '"') {
            change.value.type = ValueType::String;
            if (!ReadQuoted(data, change.value.text, message)) return false;
            if (!Trim(data).empty()) {
                message = "unexpected text after the closing quote";
                return false;
            }
            return true;
        }
        if (StartsWithIgnoringCase(data, "dword:")) {
            std::optional<uint32_t> number = ParseHex(data.substr(6), 8);
            if (!number) {
                message = "dword: needs 1 to 8 hex digits";
                return false;
            }
            change.value.type = ValueType::Dword;
            change.value.dword = *number;
            return true;
        }
        if (StartsWithIgnoringCase(data, "hex")) return hexData(data.substr(3), change.value, message);
        message = "unknown value form (expected \"text\", dword:, hex: or -)";
        return false;
    }

    // After "hex": ":" or "(N):", then a byte list that may continue over lines ending in '\'.
    bool hexData(std::string_view data, Value &value, std::string &message) {
        uint32_t type = 3;
        if (!data.empty() && data.front() == '(') {
            size_t close = data.find(')');
            std::optional<uint32_t> parsed =
                close == std::string_view::npos ? std::nullopt : ParseHex(data.substr(1, close - 1), 8);
            if (!parsed) {
                message = "malformed hex(N): type";
                return false;
            }
            type = *parsed;
            data.remove_prefix(close + 1);
        }
        if (data.empty() || data.front() != ':') {
            message = "expected : after hex";
            return false;
        }
        std::string list(Trim(data.substr(1)));
        std::string_view more;
        while (!list.empty() && list.back() == '\\') {
            list.pop_back();
            if (!lines_.next(more)) {
                message = "the input ends inside a continued hex list";
                return false;
            }
            list += Trim(more);
        }
        std::vector<uint8_t> bytes;
        return ParseByteList(list, bytes, message) && ValueFromBytes(type, std::move(bytes), value, message);
    }

    LineReader lines_;
    std::vector<RegTextChange> &changes_;
    RegTextError &error_;
    Section section_ = Section::None;
};

} // namespace

bool ParseRegText(std::string_view text, std::vector<RegTextChange> &changes, RegTextError &error) {
    changes.clear();
    error = RegTextError{};
    return Parser(text, changes, error).run();
}

std::string QuoteRegText(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace zephrane::registry::detail
