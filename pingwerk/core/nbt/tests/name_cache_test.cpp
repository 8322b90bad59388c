// name_cache_test.cpp - learning names, their ageing, the limit of what the
// reply area shows, and the text form kept between runs.
#include <gtest/gtest.h>

#include <cstring>

#include "nbns_frames.h"

#include "name_cache.h"

namespace pingwerk {
namespace {

using testing::MakeName;

constexpr uint32_t kAddressA = 0x02014D0A; // 10.77.1.2
constexpr uint32_t kAddressB = 0x03014D0A; // 10.77.1.3

TEST(NameCacheTest, LearnedNamesAgeAndRenew)
{
    NameCache cache;
    cache.Learn({MakeName("DESK7", 0x00), MakeName("DESK7", 0x20)}, kAddressA, 1000);
    auto names = cache.Snapshot(1100);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].number, kNameCacheLifetime - 100);
    EXPECT_EQ(names[0].address, kAddressA);
    EXPECT_EQ(static_cast<uint8_t>(names[1].name[15]) == 0x20 || static_cast<uint8_t>(names[0].name[15]) == 0x20,
              true);

    // The same name from the same address is renewed, from another kept beside it.
    cache.Learn({MakeName("DESK7", 0x00)}, kAddressA, 1200);
    cache.Learn({MakeName("DESK7", 0x00)}, kAddressB, 1200);
    EXPECT_EQ(cache.entries().size(), 3u);
    // The name learned at 1000 only is gone after its lifetime.
    names = cache.Snapshot(1000 + kNameCacheLifetime);
    EXPECT_EQ(names.size(), 2u);
}

TEST(NameCacheTest, KeepsWhatTheReplyAreaShows)
{
    NameCache cache;
    for (int i = 0; i < 20; ++i)
        cache.Learn({MakeName(("N" + std::to_string(i)).c_str(), 0x00)}, kAddressA, 1000 + i);
    ASSERT_EQ(cache.entries().size(), kMaxCacheNames);
    // The oldest four went.
    for (const NameCacheEntry &entry : cache.entries())
        EXPECT_GE(entry.expires, 1004 + kNameCacheLifetime);
}

TEST(NameCacheTest, TextFormSurvivesAndBadLinesAreLeftOut)
{
    NameCache cache;
    cache.Learn({MakeName("DESK7", 0x00), MakeName("ORCHARD", 0x1E, 0x8400)}, kAddressA, 1000);
    const std::string text = cache.Save();
    NameCache again;
    again.Load(text + "garbage\n" + "4445534B372020202020202020202000 0400 0A4D0102\n" +
                   "4445534B372020202020202020202000 0400 0A4D0102 99x\n" +
                   "4445534B3720202020202020202020 0400 0A4D0102 5000\n" +
                   "4445534B372020202020202020202000 0400 0A4D0102 500\n",
               1000);
    ASSERT_EQ(again.entries().size(), 2u);
    EXPECT_EQ(again.Save(), text);
    EXPECT_EQ(std::memcmp(again.entries()[1].name, cache.entries()[1].name, 16), 0);
    EXPECT_EQ(again.entries()[0].address, kAddressA);

    NameCache later;
    later.Load(text, 1000 + kNameCacheLifetime);
    EXPECT_TRUE(later.entries().empty());
}

} // namespace
} // namespace pingwerk
