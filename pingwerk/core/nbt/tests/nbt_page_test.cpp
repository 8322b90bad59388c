// nbt_page_test.cpp - the NBT page's commands over a name client that the
// test plays: statuses, what is asked and when, and the rows.
#include <gtest/gtest.h>

#include <cstring>

#include "nbns_frames.h"

#include "nbt_page.h"

namespace pingwerk {
namespace {

using testing::MakeName;

struct FakeClient {
    int result = kNameClientOk;
    int requests = 0;
    int lastMode = 0;
    uint32_t lastAddress = 0;
    std::vector<NodeName> table;
    std::vector<CachedName> cache;

    static int Request(void *context, int mode, uint32_t address, std::span<uint8_t, kNameReplySize> reply)
    {
        auto *self = static_cast<FakeClient *>(context);
        ++self->requests;
        self->lastMode = mode;
        self->lastAddress = address;
        if (mode == NAME_CLIENT_REMOTE_CACHE)
            WriteNameCache(self->cache, reply);
        else
            WriteNameTable(self->table, reply);
        return self->result;
    }
    // "10.1.2.3" parses; every other text is no address.
    static uint32_t Parse(void *, const char *text) { return std::strcmp(text, "10.1.2.3") == 0 ? 0x0302010A : 0; }

    NameClient client() { return {this, Request, Parse}; }
};

TEST(NbtPageTest, LocalTableListsRows)
{
    FakeClient fake;
    fake.table = {MakeName("DESK7", 0x00, 0x0400), MakeName("DESK7", 0x03, 0x0400)};
    NbtPage page(fake.client());
    EXPECT_TRUE(page.Choose(NAME_CLIENT_LOCAL_TABLE));
    page.Refresh("");
    EXPECT_EQ(fake.lastMode, NAME_CLIENT_LOCAL_TABLE);
    EXPECT_EQ(page.status(), "");
    const std::vector<std::string> rows = {"\t0400\tDESK7\tMessenger service name", "\t0400\tDESK7\tWorkstation name"};
    EXPECT_EQ(page.rows(), rows);
}

TEST(NbtPageTest, RemoteTableWaitsForAnAddress)
{
    FakeClient fake;
    fake.table = {MakeName("DESK7", 0x00, 0x0400)};
    NbtPage page(fake.client());
    page.Refresh("");
    ASSERT_EQ(page.rows().size(), 1u);
    EXPECT_FALSE(page.Choose(NAME_CLIENT_REMOTE_TABLE));
    EXPECT_TRUE(page.rows().empty());
    EXPECT_EQ(fake.requests, 1);

    struct Case {
        const char *text;
        const char *status;
        int requests;
    };
    const Case cases[] = {
        {"", "Invalid IP number specified", 1},
        {"no.such.host", "Invalid IP number specified", 1},
        {"10.1.2.3", "", 2},
    };
    for (const Case &c : cases) {
        page.Refresh(c.text);
        EXPECT_EQ(page.status(), c.status) << c.text;
        EXPECT_EQ(fake.requests, c.requests) << c.text;
    }
    EXPECT_EQ(fake.lastMode, NAME_CLIENT_REMOTE_TABLE);
    EXPECT_EQ(fake.lastAddress, 0x0302010Au);
    EXPECT_EQ(page.rows().size(), 1u);
}

TEST(NbtPageTest, ClientFailures)
{
    FakeClient fake;
    fake.table = {MakeName("DESK7", 0x00, 0x0400)};
    NbtPage page(fake.client());
    page.Refresh("");
    ASSERT_EQ(page.rows().size(), 1u);

    // No name client: the message, the list as it was.
    fake.result = kNameClientUnavailable;
    page.Refresh("");
    EXPECT_EQ(page.status(), "Unable to connect to name client");
    EXPECT_EQ(page.rows().size(), 1u);

    // No answer: the list emptied.
    fake.result = kNameClientFailed;
    page.Refresh("");
    EXPECT_EQ(page.status(), "No information for this computer");
    EXPECT_TRUE(page.rows().empty());

    // Each command starts with an empty status.
    fake.result = kNameClientOk;
    page.Choose(NAME_CLIENT_REMOTE_CACHE);
    EXPECT_EQ(page.status(), "");
}

TEST(NbtPageTest, CacheAndUnknownMode)
{
    FakeClient fake;
    CachedName name{};
    std::memcpy(name.name, "DESK7          \x00", 16);
    name.flags = 0x0400;
    name.address = 0x0302010A;
    name.number = 42;
    fake.cache = {name};
    NbtPage page(fake.client());
    page.Choose(NAME_CLIENT_REMOTE_CACHE);
    page.Refresh("ignored");
    EXPECT_EQ(fake.lastAddress, 0u);
    ASSERT_EQ(page.rows().size(), 1u);
    EXPECT_EQ(page.rows()[0], "\t0400\tDESK7\t10.1.2.3\t42");

    page.Choose(106);
    page.Refresh("");
    EXPECT_EQ(page.status(), "Unknown option selected");
}

} // namespace
} // namespace pingwerk
