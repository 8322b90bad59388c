// history_test.cpp - destination histories in the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history.h"
#include "temp_registry.h"
#include "zephrane/registry.h"

namespace pingwerk {
namespace {

namespace reg = zephrane::registry;

class History : public reg::testing::TempRegistry {};

TEST_F(History, SavesAtMostTenItemsAsNumberedValues) {
    std::vector<std::string> items;
    for (int i = 0; i < 12; ++i) {
        items.push_back("host" + std::to_string(i));
    }
    ASSERT_EQ(SaveHistory(kPingHistory, kHistoryLimit, items), 0);
    reg::Key key;
    ASSERT_EQ(reg::OpenKey(std::string(kApplicationKey) + "\\PingIP", key), reg::REG_OK);
    std::vector<std::string> names;
    ASSERT_EQ(reg::ListValues(key, names), reg::REG_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"0000", "0001", "0002", "0003", "0004", "0005", "0006",
                                               "0007", "0008", "0009"}));
    std::vector<std::string> loaded;
    LoadHistory(kPingHistory, loaded);
    EXPECT_EQ(loaded, std::vector<std::string>(items.begin(), items.begin() + 10));
}

TEST_F(History, EmptyListWritesNothingAndMissingKeyLoadsNothing) {
    ASSERT_EQ(SaveHistory(kTraceHistory, kHistoryLimit, {}), 0);
    reg::Key key;
    EXPECT_EQ(reg::OpenKey(std::string(kApplicationKey) + "\\TraceIP", key), reg::REG_NOT_FOUND);
    std::vector<std::string> loaded{"kept"};
    LoadHistory(kTraceHistory, loaded);
    EXPECT_EQ(loaded, std::vector<std::string>{"kept"});
}

TEST_F(History, ASecondSaveOverwritesInPlace) {
    ASSERT_EQ(SaveHistory(kTraceHistory, kHistoryLimit, {"b", "a"}), 0);
    ASSERT_EQ(SaveHistory(kTraceHistory, kHistoryLimit, {"c", "b", "a"}), 0);
    std::vector<std::string> loaded;
    LoadHistory(kTraceHistory, loaded);
    EXPECT_EQ(loaded, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(AddToHistory, InsertsNewTextsFirstAndIgnoresCase) {
    std::vector<std::string> items{"Router.Lab"};
    EXPECT_TRUE(AddToHistory(items, "10.0.0.2"));
    EXPECT_FALSE(AddToHistory(items, "router.lab"));
    EXPECT_TRUE(AddToHistory(items, "router.lab2"));
    EXPECT_EQ(items, (std::vector<std::string>{"router.lab2", "10.0.0.2", "Router.Lab"}));
}

} // namespace
} // namespace pingwerk
