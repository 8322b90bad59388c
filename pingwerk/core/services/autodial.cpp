// autodial.cpp - switching the system's auto-dial off and back on.
#include "autodial.h"

#include "zephrane/registry.h"

namespace pingwerk {
namespace {

namespace reg = zephrane::registry;

// The value as a 4-byte number, whether stored as a 32-bit or a binary value.
bool ReadSwitch(const reg::Value &value, uint32_t &number) {
    if (value.type == reg::ValueType::Dword) {
        number = value.dword;
        return true;
    }
    if (value.type == reg::ValueType::Binary && value.bytes.size() == 4) {
        number = value.bytes[0] | value.bytes[1] << 8 | value.bytes[2] << 16 |
                 static_cast<uint32_t>(value.bytes[3]) << 24;
        return true;
    }
    return false;
}

// The same type and size as `like`, holding `number`.
reg::Value SwitchValue(const reg::Value &like, uint32_t number) {
    reg::Value value = like;
    if (value.type == reg::ValueType::Dword) {
        value.dword = number;
    } else {
        value.bytes = {static_cast<uint8_t>(number), 0, 0, 0};
    }
    return value;
}

} // namespace

int SwitchAutodialOff() {
    reg::Key key;
    reg::Value value;
    uint32_t number = 0;
    if (reg::OpenKey(kInternetSettingsKey, key) != reg::REG_OK ||
        reg::ReadValue(key, kAutodialValue, value) != reg::REG_OK || !ReadSwitch(value, number) ||
        number != 1) {
        return -1;
    }
    return reg::WriteValue(key, kAutodialValue, SwitchValue(value, 0)) == reg::REG_OK ? 1 : -1;
}

void RestoreAutodial(int changed) {
    if (changed != 1) {
        return;
    }
    reg::Key key;
    reg::Value value;
    if (reg::OpenKey(kInternetSettingsKey, key) != reg::REG_OK ||
        reg::ReadValue(key, kAutodialValue, value) != reg::REG_OK) {
        return;
    }
    reg::WriteValue(key, kAutodialValue, SwitchValue(value, 1));
}

} // namespace pingwerk
