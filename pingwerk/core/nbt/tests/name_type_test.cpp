// name_type_test.cpp - name type texts, group and unique, and the messenger
// rule over the names of one table.
#include <gtest/gtest.h>

#include "name_type.h"

namespace pingwerk {
namespace {

struct Name {
    uint16_t flags;
    uint8_t suffix;
    const char *text;
};

// Each sequence is one table listed in order with one namer.
void ExpectSequence(const std::vector<Name> &names)
{
    NameTypeNamer namer;
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(namer.Text(names[i].flags, names[i].suffix), names[i].text) << "name " << i;
}

TEST(NameTypeTest, GroupAndUniqueTexts)
{
    ExpectSequence({
        {0x8400, 0x1C, "PDC and BDC name"},
        {0x0400, 0x1C, "1Ch"},
        {0x8400, 0x00, "Domain name"},
        {0x8400, 0x01, "Master browser name"},
        {0x8400, 0x1B, "Domain Master browser name"},
        {0x8400, 0x1D, "BDC to MB name"},
        {0x8400, 0x1E, "Browser server name"},
        {0x8400, 0x20, "20h"},
        {0x0400, 0x06, "RAS Server name"},
        {0x0400, 0x1F, "NetDDE name"},
        {0x0400, 0x20, "WINS Server service name"},
        {0x0400, 0x21, "RAS Client name"},
        {0x0400, 0xBE, "Netmon name"},
        {0x0400, 0xBF, "Netmon group name"},
        {0x0400, 0x1D, "1Dh"},
        {0x0400, 0x13, "13h"},
        {0x0000, 0xFF, "FFh"},
    });
}

TEST(NameTypeTest, FirstMessengerAfterTheWorkstationThenUserNames)
{
    ExpectSequence({
        {0x0400, 0x00, "Workstation name"},
        {0x0400, 0x03, "Messenger service name"},
        {0x0400, 0x03, "User name"},
        {0x8400, 0x03, "03h"}, // a group 03h leaves the rule alone
        {0x0400, 0x03, "User name"},
        {0x0400, 0x00, "Workstation name"},
        {0x0400, 0x03, "Messenger service name"},
    });
}

TEST(NameTypeTest, EveryTableStartsAfresh)
{
    ExpectSequence({{0x0400, 0x00, "Workstation name"}, {0x0400, 0x03, "Messenger service name"}});
    // A table whose 03h name comes first still shows its messenger.
    ExpectSequence({{0x0400, 0x03, "Messenger service name"}, {0x0400, 0x00, "Workstation name"}});
}

} // namespace
} // namespace pingwerk
