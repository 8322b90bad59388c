// reg_text_test.cpp - REGEDIT4 import and export: the forms, round trips,
// malformed input with its line numbers, and all-or-nothing imports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_registry.h"
#include "zephrane/reg_text.h"
#include "zephrane/registry.h"

namespace zephrane::registry {
namespace {

using RegTextTest = testing::TempRegistry;

Value StringValue(std::string text) { return Value{ValueType::String, std::move(text), 0, {}}; }
Value DwordValue(uint32_t number) { return Value{ValueType::Dword, "", number, {}}; }
Value BinaryValue(std::vector<uint8_t> bytes) { return Value{ValueType::Binary, "", 0, std::move(bytes)}; }

void ExpectValue(const char *keyPath, const char *name, const Value &expected) {
    SCOPED_TRACE(std::string(keyPath) + " " + name);
    Key key;
    ASSERT_EQ(OpenKey(keyPath, key), REG_OK);
    Value value;
    ASSERT_EQ(ReadValue(key, name, value), REG_OK);
    EXPECT_EQ(value.type, expected.type);
    EXPECT_EQ(value.text, expected.text);
    EXPECT_EQ(value.dword, expected.dword);
    EXPECT_EQ(value.bytes, expected.bytes);
}

std::string Import(std::string_view text) {
    std::string error;
    RegStatus status = ImportRegText(text, error);
    EXPECT_EQ(status, REG_OK) << error;
    return error;
}

TEST_F(RegTextTest, ExportWritesTheDocumentedForm) {
    Key app, sub;
    ASSERT_EQ(CreateKey("HKLM\\SOFTWARE\\Zephrane\\Apps\\QMX", app), REG_OK);
    ASSERT_EQ(WriteString(app, "Path", "C:\\dir \"q\""), REG_OK);
    ASSERT_EQ(WriteDword(app, "MaxScreenRows", 1000), REG_OK);
    ASSERT_EQ(WriteValue(app, "Raw", BinaryValue({0x01, 0x02, 0xff})), REG_OK);
    ASSERT_EQ(WriteString(app, "", "unnamed"), REG_OK);
    ASSERT_EQ(CreateKey("HKLM\\SOFTWARE\\Zephrane\\Apps\\QMX\\ParsingDLL", sub), REG_OK);
    std::string text;
    ASSERT_EQ(ExportRegText("hklm\\software\\zephrane\\apps\\qmx", text), REG_OK);
    EXPECT_EQ(text, "REGEDIT4\n"
                    "\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX]\n"
                    "\"Path\"=\"C:\\\\dir \\\"q\\\"\"\n"
                    "\"MaxScreenRows\"=dword:000003e8\n"
                    "\"Raw\"=hex:01,02,ff\n"
                    "@=\"unnamed\"\n"
                    "\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX\\ParsingDLL]\n");
    EXPECT_EQ(ExportRegText("HKLM\\SOFTWARE\\Missing", text), REG_NOT_FOUND);
}

TEST_F(RegTextTest, ExportThenImportGivesTheSameContent) {
    Key top, deep, other;
    ASSERT_EQ(CreateKey("HKLM\\SOFTWARE\\Trip", top), REG_OK);
    ASSERT_EQ(CreateKey("HKLM\\SOFTWARE\\Trip\\zeta\\Deep", deep), REG_OK);
    ASSERT_EQ(CreateKey("HKLM\\SOFTWARE\\Trip\\alpha", other), REG_OK);
    std::vector<uint8_t> many(200);
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(WriteValue(top, "Long", BinaryValue(many)), REG_OK); // wraps over continuation lines
    ASSERT_EQ(WriteValue(top, "Empty", BinaryValue({})), REG_OK);
    ASSERT_EQ(WriteString(top, "Lines", std::string("one\r\ntwo\0three", 14)), REG_OK);
    ASSERT_EQ(WriteString(top, "Quote \"and\" \\slash", "; not a comment [x]"), REG_OK);
    ASSERT_EQ(WriteString(top, "Blank", ""), REG_OK);
    ASSERT_EQ(WriteDword(deep, "Max", 0xffffffffu), REG_OK);
    ASSERT_EQ(WriteString(other, "", "=@"), REG_OK);

    std::string first;
    ASSERT_EQ(ExportRegText("HKLM\\SOFTWARE\\Trip", first), REG_OK);
    EXPECT_NE(first.find(",\\\n  "), std::string::npos) << "a long list is continued";
    ASSERT_EQ(DeleteKey("HKLM\\SOFTWARE\\Trip"), REG_OK);
    Import(first);
    std::string second;
    ASSERT_EQ(ExportRegText("HKLM\\SOFTWARE\\Trip", second), REG_OK);
    EXPECT_EQ(second, first);

    ExpectValue("HKLM\\SOFTWARE\\Trip", "Long", BinaryValue(many));
    ExpectValue("HKLM\\SOFTWARE\\Trip", "lines", StringValue(std::string("one\r\ntwo\0three", 14)));
    ExpectValue("HKLM\\SOFTWARE\\Trip", "Quote \"and\" \\slash", StringValue("; not a comment [x]"));
    ExpectValue("HKLM\\SOFTWARE\\Trip\\zeta\\Deep", "Max", DwordValue(0xffffffffu));
    // Subkeys come back in their old order, not sorted.
    Key trip;
    ASSERT_EQ(OpenKey("HKLM\\SOFTWARE\\Trip", trip), REG_OK);
    std::string name;
    ASSERT_EQ(EnumSubkey(trip, 0, name), REG_OK);
    EXPECT_EQ(name, "zeta");
}

TEST_F(RegTextTest, ImportAcceptsTheTextForms) {
    Import("\xEF\xBB\xBFREGEDIT4\r\n"
           "; a comment\r\n"
           "\r\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Forms]\r\n"
           "\"Text\"=\"a \\\"b\\\" \\\\c\"\r\n"
           "  \"Spaced\" = dword:1f  \r\n"
           "\"Bytes\"=hex:01, 02,\\\r\n"
           "    ff\r\n"
           "\"Empty\"=hex:\r\n"
           "\"Typed\"=hex(4):78,56,34,12\r\n"
           "\"HexText\"=hex(1):68,69,00\r\n"
           "\"Upper\"=DWORD:ABCDEF01\r\n"
           "@=\"unnamed\"\r\n"
           "[HKU\\Other]\r\n"
           "\"x\"=\"y\"");
    const char *forms = "HKLM\\SOFTWARE\\Forms";
    ExpectValue(forms, "Text", StringValue("a \"b\" \\c"));
    ExpectValue(forms, "Spaced", DwordValue(31));
    ExpectValue(forms, "Bytes", BinaryValue({0x01, 0x02, 0xff}));
    ExpectValue(forms, "Empty", BinaryValue({}));
    ExpectValue(forms, "Typed", DwordValue(0x12345678));
    ExpectValue(forms, "HexText", StringValue("hi"));
    ExpectValue(forms, "Upper", DwordValue(0xabcdef01));
    ExpectValue(forms, "", StringValue("unnamed"));
    ExpectValue("HKEY_USERS\\Other", "x", StringValue("y"));
}

TEST_F(RegTextTest, ImportMergesAndDeletes) {
    Import("REGEDIT4\n[HKLM\\M\\Keep]\n\"a\"=\"1\"\n\"b\"=\"2\"\n[HKLM\\M\\Drop\\Child]\n\"c\"=\"3\"\n");
    Import("REGEDIT4\n"
           "[HKLM\\M\\Keep]\n"
           "\"B\"=-\n"          // deletes b, names ignore case
           "\"missing\"=-\n"    // deleting what is not there is no error
           "\"new\"=dword:1\n"
           "[-HKLM\\m\\DROP]\n" // the key with all beneath it
           "[-HKLM\\M\\NeverWas]\n");
    Key keep;
    ASSERT_EQ(OpenKey("HKLM\\M\\Keep", keep), REG_OK);
    std::vector<std::string> names;
    ASSERT_EQ(ListValues(keep, names), REG_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "new"}));
    Key gone;
    EXPECT_EQ(OpenKey("HKLM\\M\\Drop", gone), REG_NOT_FOUND);
    EXPECT_EQ(OpenKey("HKLM\\M\\Drop\\Child", gone), REG_NOT_FOUND);
}

TEST_F(RegTextTest, MalformedTextNamesTheLine) {
    struct Case {
        const char *text;
        const char *error; // the start of the message
    };
    const Case cases[] = {
        {"", "line 1: empty input"},
        {"REGEDIT5\n", "line 1: the first line must be REGEDIT4"},
        {"REGEDIT4\n\"a\"=\"b\"\n", "line 2: a value before the first [key]"},
        {"REGEDIT4\n[HKLM\\A\n", "line 2: missing ]"},
        {"REGEDIT4\n[HKLM\\\\A]\n", "line 2: malformed key path"},
        {"REGEDIT4\n[-HKLM]\n", "line 2: a root key cannot be deleted"},
        {"REGEDIT4\n[-HKLM\\A]\n\"a\"=\"b\"\n", "line 3: a value under a deleted [-key]"},
        {"REGEDIT4\n[HKLM\\A]\nName=\"b\"\n", "line 3: expected [key]"},
        {"REGEDIT4\n[HKLM\\A]\n\"a=\"b\"\n", "line 3: expected = after"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=\"C:\\dir\"\n", "line 3: unknown escape \\d"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=\"open\n", "line 3: missing closing quote"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=\"b\" c\n", "line 3: unexpected text after the closing quote"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=dword:123456789\n", "line 3: dword: needs"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=dword:\n", "line 3: dword: needs"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=hex:01,xx\n", "line 3: bad byte \"xx\""},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=hex:01,,02\n", "line 3: bad byte \"\""},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=hex:100\n", "line 3: bad byte \"100\""},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=hex:01,\\\n", "line 3: the input ends inside"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=hex(4):01,02\n", "line 3: hex(4) needs exactly four bytes"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=hex(7):00\n", "line 3: unsupported value type hex(7)"},
        {"REGEDIT4\n[HKLM\\A]\n\"a\"=number:1\n", "line 3: unknown value form"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(ImportRegText(c.text, error), REG_BAD_ARGUMENT);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::string error;
    EXPECT_EQ(ImportRegText("REGEDIT4\nbad\n", "decoders.reg", error), REG_BAD_ARGUMENT);
    EXPECT_EQ(error.rfind("decoders.reg:2: ", 0), 0u) << error;
}

TEST_F(RegTextTest, AFailedImportChangesNothing) {
    Import("REGEDIT4\n[HKLM\\Safe]\n\"kept\"=\"old\"\n\"other\"=dword:5\n[HKLM\\Safe\\Sub]\n");
    std::string before;
    ASSERT_EQ(ExportRegText("HKLM", before), REG_OK);

    const std::string file = (dir() / "bad.reg").string();
    testing::WriteFile(file, "REGEDIT4\n"
                             "[HKLM\\Safe]\n"
                             "\"kept\"=\"new\"\n"
                             "\"other\"=-\n"
                             "\"added\"=dword:1\n"
                             "[-HKLM\\Safe\\Sub]\n"
                             "[HKLM\\Fresh]\n"
                             "\"x\"=\"y\"\n"
                             "\"broken\"=dword:xyz\n");
    std::string error;
    EXPECT_EQ(ImportRegFile(file, error), REG_BAD_ARGUMENT);
    EXPECT_EQ(error, file + ":9: dword: needs 1 to 8 hex digits");
    std::string after;
    ASSERT_EQ(ExportRegText("HKLM", after), REG_OK);
    EXPECT_EQ(after, before);

    EXPECT_EQ(ImportRegFile((dir() / "absent.reg").string(), error), REG_BAD_ARGUMENT);
    EXPECT_NE(error.find("absent.reg: No such file"), std::string::npos) << error;
}

TEST_F(RegTextTest, FormatRegValueGivesOneLine) {
    EXPECT_EQ(FormatRegValue("n", StringValue("a\"b")), "\"n\"=\"a\\\"b\"");
    EXPECT_EQ(FormatRegValue("", DwordValue(31)), "@=dword:0000001f");
    EXPECT_EQ(FormatRegValue("b", BinaryValue({0, 0xab})), "\"b\"=hex:00,ab");
    EXPECT_EQ(FormatRegValue("s", StringValue("x\ny")), "\"s\"=hex(1):78,0a,79,00");
}

} // namespace
} // namespace zephrane::registry
