// reg_text.cpp - REGEDIT4 import (all changes in one transaction) and export
// (a key and its subtree in creation order).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "key_path.h"
#include "reg_text_parse.h"
#include "store_ops.h"
#include "store_session.h"
#include "zephrane/reg_text.h"

namespace zephrane::registry {
namespace {

using detail::RegTextChange;

std::string Located(std::string_view sourceName, int line, std::string_view message) {
    std::string text = sourceName.empty() ? "line " : std::string(sourceName) + ":";
    text += std::to_string(line);
    text += ": ";
    text += message;
    return text;
}

// Applies one parsed change; `current` is the key that value lines refer to.
RegStatus Apply(detail::Session &session, const RegTextChange &change, int64_t &current) {
    switch (change.kind) {
    case RegTextChange::Kind::OpenKey: {
        detail::KeyPath path;
        RegStatus status = detail::ParseKeyPath(change.keyPath, path);
        return status == REG_OK ? detail::EnsureKey(session, path, current) : status;
    }
    case RegTextChange::Kind::DeleteKey: {
        detail::KeyPath path;
        int64_t id = 0;
        current = 0;
        RegStatus status = detail::ParseKeyPath(change.keyPath, path);
        if (status == REG_OK) status = detail::FindKey(session, path, id);
        if (status == REG_OK) status = detail::RemoveKey(session, id);
        return status == REG_NOT_FOUND ? REG_OK : status; // deleting what is not there is no error
    }
    case RegTextChange::Kind::SetValue:
        return detail::PutValue(session, current, change.name, change.value);
    case RegTextChange::Kind::DeleteValue: {
        RegStatus status = detail::RemoveValue(session, current, change.name);
        return status == REG_NOT_FOUND ? REG_OK : status;
    }
    }
    return REG_BAD_ARGUMENT;
}

bool NeedsHexString(std::string_view text) {
    return text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

// Appends a comma-separated byte list, continuing long lines with '\' as regedit does.
void AppendByteList(std::string &out, size_t column, const std::vector<uint8_t> &bytes) {
    constexpr size_t kWrapColumn = 76;
    char hex[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            out += ',';
            ++column;
            if (column >= kWrapColumn) {
                out += "\\\n  ";
                column = 2;
            }
        }
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        out += hex;
        column += 2;
    }
}

void AppendValue(std::string &out, std::string_view name, const Value &value) {
    size_t lineStart = out.size();
    out += name.empty() ? "@" : detail::QuoteRegText(name);
    out += '=';
    switch (value.type) {
    case ValueType::String:
        if (NeedsHexString(value.text)) {
            out += "hex(1):";
            std::vector<uint8_t> bytes(value.text.begin(), value.text.end());
            bytes.push_back(0);
            AppendByteList(out, out.size() - lineStart, bytes);
        } else {
            out += detail::QuoteRegText(value.text);
        }
        break;
    case ValueType::Dword: {
        char number[16];
        std::snprintf(number, sizeof number, "dword:%08x", value.dword);
        out += number;
        break;
    }
    case ValueType::Binary:
        out += "hex:";
        AppendByteList(out, out.size() - lineStart, value.bytes);
        break;
    }
}

// Writes a key and its subtree. `visited` holds the keys written: in a
// damaged tree a key can be its own ancestor (a root its own parent), and
// the walk would go round for ever; it stops there and reports the damage.
RegStatus ExportKey(detail::Session &session, int64_t id, const std::string &path, std::string &out,
                    std::unordered_set<int64_t> &visited) {
    if (!visited.insert(id).second)
        return session.storeError("the key tree is damaged: a key is its own ancestor (met again as " + path + ")");
    out += "\n[" + path + "]\n";
    std::vector<std::string> names;
    if (RegStatus status = detail::ValueNames(session, id, names); status != REG_OK) return status;
    for (const std::string &name : names) {
        Value value;
        if (RegStatus status = detail::GetValue(session, id, name, value); status != REG_OK) return status;
        AppendValue(out, name, value);
        out += '\n';
    }
    std::vector<std::pair<int64_t, std::string>> subkeys;
    if (RegStatus status = detail::SubkeyIds(session, id, subkeys); status != REG_OK) return status;
    for (const auto &[subkeyId, subkeyName] : subkeys) {
        if (RegStatus status = ExportKey(session, subkeyId, path + "\\" + subkeyName, out, visited);
            status != REG_OK)
            return status;
    }
    return REG_OK;
}

} // namespace

RegStatus ImportRegText(std::string_view text, std::string_view sourceName, std::string &error) {
    error.clear();
    std::vector<RegTextChange> changes;
    detail::RegTextError parseError;
    if (!detail::ParseRegText(text, changes, parseError)) {
        error = Located(sourceName, parseError.line, parseError.message);
        return REG_BAD_ARGUMENT;
    }
    detail::Session session(detail::Access::Write);
    if (session.status() != REG_OK) {
        error = StatusText(session.status());
        return session.status();
    }
    int64_t current = 0;
    for (const RegTextChange &change : changes) {
        RegStatus status = Apply(session, change, current);
        if (status != REG_OK) {
            // The session rolls back: a failed import changes nothing.
            error = Located(sourceName, change.line, StatusText(status));
            return status;
        }
    }
    RegStatus status = session.commit();
    if (status != REG_OK) error = StatusText(status);
    return status;
}

RegStatus ImportRegText(std::string_view text, std::string &error) { return ImportRegText(text, {}, error); }

RegStatus ImportRegFile(const std::string &path, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return REG_BAD_ARGUMENT;
    }
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
        error = path + ": read error";
        return REG_BAD_ARGUMENT;
    }
    return ImportRegText(text, path, error);
}

std::string FormatRegValue(std::string_view name, const Value &value) {
    std::string line;
    AppendValue(line, name, value);
    return line;
}

RegStatus ExportRegText(std::string_view keyPath, std::string &out) {
    out.clear();
    detail::KeyPath path;
    if (RegStatus status = detail::ParseKeyPath(keyPath, path); status != REG_OK) return status;
    detail::Session session(detail::Access::Read);
    if (session.status() != REG_OK) return session.status();
    int64_t id = 0;
    std::string storedPath;
    if (RegStatus status = detail::FindKey(session, path, id, &storedPath); status != REG_OK) return status;
    std::string text = "REGEDIT4\n";
    std::unordered_set<int64_t> visited;
    if (RegStatus status = ExportKey(session, id, storedPath, text, visited); status != REG_OK) return status;
    out = std::move(text);
    return REG_OK;
}

} // namespace zephrane::registry
