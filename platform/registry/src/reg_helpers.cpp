// reg_helpers.cpp - the programs' settings helpers: RegReadString, RegWriteString,
// RegReadDword and RegWriteDword, with 0 / -1 results.
#include <cstring>

#include "zephrane/registry.h"

namespace zephrane::registry {
namespace {

// Copies text and its NUL when both fit in `size` bytes.
bool CopyWhole(std::string_view text, char *buffer, size_t size) {
    if (text.size() >= size) return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

// Copies as much of the text as fits and always ends the buffer with a NUL,
// so a long default never leaves an unterminated buffer behind.
void CopyCut(std::string_view text, char *buffer, size_t size) {
    size_t length = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

bool ReadNamed(const char *key, const char *name, Value &value) {
    Key opened;
    return OpenKey(key, opened) == REG_OK && ReadValue(opened, name, value) == REG_OK;
}

int WriteNamed(const char *key, const char *name, const Value &value) {
    if (key == nullptr || name == nullptr) return -1;
    Key opened;
    if (CreateKey(key, opened) != REG_OK) return -1;
    return WriteValue(opened, name, value) == REG_OK ? 0 : -1;
}

} // namespace

int RegReadString(const char *key, const char *name, const char *defaultText, char *buffer, size_t size) {
    if (buffer == nullptr || size == 0) return -1;
    buffer[0] = '\0';
    if (key != nullptr && name != nullptr) {
        Value value;
        // A value that is not a string, or that does not fit with its NUL, counts as not read.
        if (ReadNamed(key, name, value) && value.type == ValueType::String &&
            value.text.find('\0') == std::string::npos && CopyWhole(value.text, buffer, size))
            return 0;
    }
    if (defaultText != nullptr) CopyCut(defaultText, buffer, size);
    return -1;
}

int RegWriteString(const char *key, const char *name, const char *text) {
    if (text == nullptr) return -1;
    Value value;
    value.type = ValueType::String;
    value.text = text;
    return WriteNamed(key, name, value);
}

int RegReadDword(const char *key, const char *name, uint32_t *out) {
    if (out == nullptr) return -1;
    *out = 0;
    if (key == nullptr || name == nullptr) return -1;
    Value value;
    if (!ReadNamed(key, name, value) || value.type != ValueType::Dword) return -1;
    *out = value.dword;
    return 0;
}

int RegWriteDword(const char *key, const char *name, uint32_t number) {
    Value value;
    value.type = ValueType::Dword;
    value.dword = number;
    return WriteNamed(key, name, value);
}

} // namespace zephrane::registry
