// registry_store_test.cpp - keys, subkey order, case rules, typed values and
// deletion in the SQLite registry store.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "temp_registry.h"
#include "zephrane/registry.h"

namespace zephrane::registry {
namespace {

using StoreTest = testing::TempRegistry;

std::vector<std::string> Subkeys(const Key &key) {
    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; EnumSubkey(key, i, name) == REG_OK; ++i) names.push_back(name);
    return names;
}

TEST_F(StoreTest, CreateMakesTheWholePathAndOpenFindsIt) {
    Key created, opened;
    ASSERT_EQ(CreateKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX", created), REG_OK);
    ASSERT_EQ(OpenKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX", opened), REG_OK);
    EXPECT_EQ(created.id, opened.id);

    Key middle, sub;
    ASSERT_EQ(OpenKey("HKLM\\SOFTWARE\\Zephrane", middle), REG_OK);
    ASSERT_EQ(OpenSubkey(middle, "Apps\\QMX", sub), REG_OK);
    EXPECT_EQ(sub.id, created.id);
    EXPECT_EQ(Subkeys(middle), std::vector<std::string>{"Apps"});

    // A path without a root lies under HKEY_LOCAL_MACHINE; HKEY_USERS is a separate tree.
    Key relative, users;
    ASSERT_EQ(OpenKey("SOFTWARE\\Zephrane\\Apps\\QMX", relative), REG_OK);
    EXPECT_EQ(relative.id, created.id);
    EXPECT_EQ(OpenKey("HKEY_USERS\\SOFTWARE\\Zephrane", users), REG_NOT_FOUND);

    // Creating again finds the same key.
    Key again;
    ASSERT_EQ(CreateKey("HKLM\\SOFTWARE\\Zephrane\\Apps\\QMX", again), REG_OK);
    EXPECT_EQ(again.id, created.id);
}

TEST_F(StoreTest, MalformedPathsAreBadArguments) {
    Key key;
    ASSERT_EQ(CreateKey("HKLM\\A", key), REG_OK);
    for (const char *path : {"", "\\A", "HKLM\\\\A", "HKLM\\A\\\\", "HKLM\\A\\B\nC"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CreateKey(path, key), REG_BAD_ARGUMENT);
        EXPECT_EQ(OpenKey(path, key), REG_BAD_ARGUMENT);
    }
    EXPECT_EQ(CreateKey("HKLM\\" + std::string(256, 'x'), key), REG_BAD_ARGUMENT);
    EXPECT_EQ(DeleteKey("HKEY_LOCAL_MACHINE"), REG_BAD_ARGUMENT);
    EXPECT_EQ(DeleteKey("HKU\\"), REG_BAD_ARGUMENT);
    // One trailing backslash is accepted, as zreg list prints subkeys with one.
    EXPECT_EQ(OpenKey("HKLM\\A\\", key), REG_OK);
}

TEST_F(StoreTest, SubkeysEnumerateInCreationOrderAlsoAfterDeletingOne) {
    Key parent;
    ASSERT_EQ(CreateKey("HKLM\\Order", parent), REG_OK);
    for (const char *name : {"zulu", "alpha", "Mike", "bravo"}) {
        Key sub;
        ASSERT_EQ(CreateKey(std::string("HKLM\\Order\\") + name, sub), REG_OK);
    }
    EXPECT_EQ(Subkeys(parent), (std::vector<std::string>{"zulu", "alpha", "Mike", "bravo"}));

    ASSERT_EQ(DeleteKey("HKLM\\Order\\alpha"), REG_OK);
    EXPECT_EQ(Subkeys(parent), (std::vector<std::string>{"zulu", "Mike", "bravo"}));
    std::string name;
    EXPECT_EQ(EnumSubkey(parent, 3, name), REG_NO_MORE_ITEMS);

    // A key made again goes last.
    Key sub;
    ASSERT_EQ(CreateKey("HKLM\\Order\\alpha", sub), REG_OK);
    EXPECT_EQ(Subkeys(parent), (std::vector<std::string>{"zulu", "Mike", "bravo", "alpha"}));
}

TEST_F(StoreTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    Key key;
    ASSERT_EQ(CreateKey("HKLM\\Software\\MixedCase", key), REG_OK);
    Key upper, lower;
    ASSERT_EQ(OpenKey("hkey_local_machine\\SOFTWARE\\MIXEDCASE", upper), REG_OK);
    ASSERT_EQ(CreateKey("HKLM\\software\\mixedcase", lower), REG_OK);
    EXPECT_EQ(upper.id, key.id);
    EXPECT_EQ(lower.id, key.id);
    Key software;
    ASSERT_EQ(OpenKey("HKLM\\SOFTWARE", software), REG_OK);
    EXPECT_EQ(Subkeys(software), std::vector<std::string>{"MixedCase"});

    ASSERT_EQ(WriteString(key, "ViewLevel", "1111111"), REG_OK);
    ASSERT_EQ(WriteString(key, "VIEWLEVEL", "0000000"), REG_OK);
    std::vector<std::string> names;
    ASSERT_EQ(ListValues(key, names), REG_OK);
    EXPECT_EQ(names, std::vector<std::string>{"ViewLevel"});
    Value value;
    ASSERT_EQ(ReadValue(key, "viewlevel", value), REG_OK);
    EXPECT_EQ(value.text, "0000000");

    // Folding is ASCII only: other letters must match exactly.
    Key accented;
    ASSERT_EQ(CreateKey("HKLM\\Software\\\xC3\x89t\xC3\xA9", accented), REG_OK);
    EXPECT_EQ(OpenKey("HKLM\\Software\\\xC3\xA9T\xC3\xA9", accented), REG_NOT_FOUND);
}

TEST_F(StoreTest, TypedValuesRoundTripAndKeepTheirOrder) {
    Key key;
    ASSERT_EQ(CreateKey("HKLM\\Values", key), REG_OK);
    struct Case {
        const char *name;
        Value value;
    };
    std::vector<Case> cases = {
        {"Text", {ValueType::String, "hello \"world\" \\ ok", 0, {}}},
        {"Empty", {ValueType::String, "", 0, {}}},
        {"Embedded", {ValueType::String, std::string("a\0b\nc", 5), 0, {}}},
        {"Zero", {ValueType::Dword, "", 0, {}}},
        {"Max", {ValueType::Dword, "", 0xffffffffu, {}}},
        {"Bytes", {ValueType::Binary, "", 0, {0x00, 0x01, 0xfe, 0xff}}},
        {"NoBytes", {ValueType::Binary, "", 0, {}}},
        {"", {ValueType::String, "default value", 0, {}}},
    };
    for (const Case &c : cases) ASSERT_EQ(WriteValue(key, c.name, c.value), REG_OK) << c.name;
    std::vector<std::string> names;
    ASSERT_EQ(ListValues(key, names), REG_OK);
    ASSERT_EQ(names.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(names[i], cases[i].name);
        Value read;
        ASSERT_EQ(ReadValue(key, cases[i].name, read), REG_OK);
        EXPECT_EQ(read.type, cases[i].value.type);
        EXPECT_EQ(read.text, cases[i].value.text);
        EXPECT_EQ(read.dword, cases[i].value.dword);
        EXPECT_EQ(read.bytes, cases[i].value.bytes);
    }
    // Changing a value's type keeps its place.
    ASSERT_EQ(WriteDword(key, "Text", 7), REG_OK);
    ASSERT_EQ(ListValues(key, names), REG_OK);
    EXPECT_EQ(names.front(), "Text");
    Value read;
    ASSERT_EQ(ReadValue(key, "Text", read), REG_OK);
    EXPECT_EQ(read.type, ValueType::Dword);
    EXPECT_EQ(read.dword, 7u);

    Value unknown;
    unknown.type = static_cast<ValueType>(9);
    EXPECT_EQ(WriteValue(key, "Odd", unknown), REG_BAD_ARGUMENT);
    EXPECT_EQ(WriteString(key, "Bad\nName", "x"), REG_BAD_ARGUMENT);
    EXPECT_EQ(ReadValue(key, "Missing", read), REG_NOT_FOUND);
}

TEST_F(StoreTest, DeleteValueAndDeleteKeyWithEverythingBeneath) {
    Key top, child, grandchild, sibling;
    ASSERT_EQ(CreateKey("HKLM\\Tree\\Top\\Child\\Grandchild", grandchild), REG_OK);
    ASSERT_EQ(OpenKey("HKLM\\Tree\\Top", top), REG_OK);
    ASSERT_EQ(OpenKey("HKLM\\Tree\\Top\\Child", child), REG_OK);
    ASSERT_EQ(CreateKey("HKLM\\Tree\\Sibling", sibling), REG_OK);
    ASSERT_EQ(WriteString(top, "A", "a"), REG_OK);
    ASSERT_EQ(WriteDword(child, "B", 2), REG_OK);
    ASSERT_EQ(WriteDword(grandchild, "C", 3), REG_OK);
    ASSERT_EQ(WriteDword(sibling, "D", 4), REG_OK);

    ASSERT_EQ(DeleteValue(top, "a"), REG_OK);
    Value value;
    EXPECT_EQ(ReadValue(top, "A", value), REG_NOT_FOUND);
    EXPECT_EQ(DeleteValue(top, "A"), REG_NOT_FOUND);

    ASSERT_EQ(DeleteKey("hklm\\tree\\TOP"), REG_OK);
    Key gone;
    EXPECT_EQ(OpenKey("HKLM\\Tree\\Top", gone), REG_NOT_FOUND);
    EXPECT_EQ(OpenKey("HKLM\\Tree\\Top\\Child\\Grandchild", gone), REG_NOT_FOUND);
    // Handles to deleted keys find nothing, and writing through them creates nothing.
    EXPECT_EQ(ReadValue(grandchild, "C", value), REG_NOT_FOUND);
    EXPECT_EQ(WriteDword(child, "B", 5), REG_NOT_FOUND);
    std::vector<std::string> names;
    EXPECT_EQ(ListValues(child, names), REG_NOT_FOUND);
    std::string name;
    EXPECT_EQ(EnumSubkey(child, 0, name), REG_NOT_FOUND);
    EXPECT_EQ(DeleteKey("HKLM\\Tree\\Top"), REG_NOT_FOUND);

    // The sibling is untouched; a new key of the old name starts empty.
    ASSERT_EQ(ReadValue(sibling, "D", value), REG_OK);
    EXPECT_EQ(value.dword, 4u);
    Key fresh;
    ASSERT_EQ(CreateKey("HKLM\\Tree\\Top\\Child", fresh), REG_OK);
    EXPECT_NE(fresh.id, child.id);
    ASSERT_EQ(ListValues(fresh, names), REG_OK);
    EXPECT_TRUE(names.empty());
}

TEST_F(StoreTest, ThreadsShareTheStoreSafely) {
    constexpr int kThreads = 4;
    constexpr int kValuesEach = 50;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            Key key;
            if (CreateKey("HKLM\\Threads\\T" + std::to_string(t), key) != REG_OK) ++failures[t];
            for (int i = 0; i < kValuesEach; ++i) {
                Value read;
                std::string name = "v" + std::to_string(i);
                if (WriteDword(key, name, static_cast<uint32_t>(i)) != REG_OK || ReadValue(key, name, read) != REG_OK ||
                    read.dword != static_cast<uint32_t>(i))
                    ++failures[t];
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    Key parent;
    ASSERT_EQ(OpenKey("HKLM\\Threads", parent), REG_OK);
    EXPECT_EQ(Subkeys(parent).size(), static_cast<size_t>(kThreads));
    for (int t = 0; t < kThreads; ++t) {
        Key key;
        std::vector<std::string> names;
        ASSERT_EQ(OpenSubkey(parent, "T" + std::to_string(t), key), REG_OK);
        ASSERT_EQ(ListValues(key, names), REG_OK);
        EXPECT_EQ(names.size(), static_cast<size_t>(kValuesEach));
    }
}

} // namespace
} // namespace zephrane::registry
