// autodial_test.cpp - the auto-dial switch is turned off while pingwerk runs
// and on again only when pingwerk turned it off.
#include <gtest/gtest.h>

#include "autodial.h"
#include "temp_registry.h"
#include "zephrane/registry.h"

namespace pingwerk {
namespace {

namespace reg = zephrane::registry;

class Autodial : public reg::testing::TempRegistry {
  protected:
    reg::Value Stored() {
        reg::Key key;
        reg::Value value;
        EXPECT_EQ(reg::OpenKey(kInternetSettingsKey, key), reg::REG_OK);
        EXPECT_EQ(reg::ReadValue(key, kAutodialValue, value), reg::REG_OK);
        return value;
    }
    void Store(const reg::Value &value) {
        reg::Key key;
        ASSERT_EQ(reg::CreateKey(kInternetSettingsKey, key), reg::REG_OK);
        ASSERT_EQ(reg::WriteValue(key, kAutodialValue, value), reg::REG_OK);
    }
};

TEST_F(Autodial, OnIsSwitchedOffAndBackOn) {
    reg::Value on;
    on.type = reg::ValueType::Dword;
    on.dword = 1;
    Store(on);
    {
        AutodialOff off;
        EXPECT_EQ(Stored().dword, 0u);
    }
    EXPECT_EQ(Stored().type, reg::ValueType::Dword);
    EXPECT_EQ(Stored().dword, 1u);
}

TEST_F(Autodial, OffIsNotTouched) {
    reg::Value off;
    off.type = reg::ValueType::Dword;
    off.dword = 0;
    Store(off);
    EXPECT_EQ(SwitchAutodialOff(), -1);
    RestoreAutodial(-1);
    EXPECT_EQ(Stored().dword, 0u);
}

TEST_F(Autodial, BinaryValueKeepsItsTypeAndSize) {
    reg::Value on;
    on.type = reg::ValueType::Binary;
    on.bytes = {1, 0, 0, 0};
    Store(on);
    const int changed = SwitchAutodialOff();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Stored().bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
    RestoreAutodial(changed);
    EXPECT_EQ(Stored().type, reg::ValueType::Binary);
    EXPECT_EQ(Stored().bytes, (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(Autodial, MissingKeyIsLeftAlone) {
    EXPECT_EQ(SwitchAutodialOff(), -1);
    reg::Key key;
    EXPECT_EQ(reg::OpenKey(kInternetSettingsKey, key), reg::REG_NOT_FOUND);
}

} // namespace
} // namespace pingwerk
