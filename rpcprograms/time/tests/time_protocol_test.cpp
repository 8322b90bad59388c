// time_protocol_test.cpp - TimeOfDay on the wire, the UTC clock reading and
// the time text.
#include <gtest/gtest.h>

#include <vector>

#include "raw_messages.h"
#include "time_protocol.h"
#include "time_query.h"

namespace zephrane::timeprog {
namespace {

std::vector<uint8_t> Encode(TimeOfDay time) {
    std::vector<uint8_t> bytes(64);
    kvrpc::XDR encoder;
    kvrpc::xdrmem_create(&encoder, reinterpret_cast<char *>(bytes.data()), 64, kvrpc::XDR_ENCODE);
    EXPECT_TRUE(xdr_timeofday(&encoder, &time));
    bytes.resize(bytes.size() - encoder.x_handy);
    return bytes;
}

bool Decode(std::vector<uint8_t> bytes, TimeOfDay &time) {
    kvrpc::XDR decoder;
    kvrpc::xdrmem_create(&decoder, reinterpret_cast<char *>(bytes.data()), static_cast<kvrpc::u_int>(bytes.size()),
                         kvrpc::XDR_DECODE);
    return xdr_timeofday(&decoder, &time) == 1;
}

TEST(TimeProtocolTest, EightUnsignedShortsInOrder) {
    const TimeOfDay time{2026, 12, 4, 24, 22, 35, 58, 123};
    const auto bytes = Encode(time);
    EXPECT_EQ(bytes, kvrpc::testing::Words({2026, 12, 4, 24, 22, 35, 58, 123}));
    TimeOfDay back{};
    ASSERT_TRUE(Decode(bytes, back));
    EXPECT_EQ(Encode(back), bytes);
}

TEST(TimeProtocolTest, DecodingRefusesShortOrOversizedFields) {
    TimeOfDay time{};
    EXPECT_FALSE(Decode(kvrpc::testing::Words({2026, 12, 4, 24, 22, 35, 58}), time));
    EXPECT_FALSE(Decode(kvrpc::testing::Words({2026, 12, 4, 24, 22, 35, 58, 0x10000}), time));
    EXPECT_FALSE(Decode({}, time));
}

TEST(TimeProtocolTest, ClockReadingIsUtcWithMilliseconds) {
    const struct {
        timespec at;
        TimeOfDay expected;
    } cases[] = {
        {{0, 0}, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {{1798151758, 123456789}, {2026, 12, 4, 24, 22, 35, 58, 123}},
        {{951782400, 999999999}, {2000, 2, 2, 29, 0, 0, 0, 999}}, // a leap day
        {{4102444799, 0}, {2099, 12, 4, 31, 23, 59, 59, 0}},
    };
    for (const auto &c : cases) {
        const TimeOfDay got = UtcTimeOfDay(c.at);
        EXPECT_EQ(Encode(got), Encode(c.expected)) << c.at.tv_sec;
    }
}

TEST(TimeProtocolTest, TimeTextOrderAndPadding) {
    EXPECT_EQ(TimeText("alpha", {2026, 3, 1, 7, 4, 5, 6, 789}), "Time on alpha is 04:05:06 -- 03/07/2026");
    EXPECT_EQ(TimeText("h", {999, 12, 0, 31, 23, 59, 59, 0}), "Time on h is 23:59:59 -- 12/31/0999");
    const std::string longest(kMaxHostLength, 'n');
    EXPECT_EQ(TimeText(longest, {65535, 65535, 0, 65535, 65535, 65535, 65535, 0}),
              "Time on " + longest + " is 65535:65535:65535 -- 65535/65535/65535");
}

TEST(TimeProtocolTest, EmptyHostIsRefusedBeforeAnyLookup) {
    const TimeResult result = QueryTime("");
    EXPECT_EQ(result.outcome, TimeOutcome::NoHost);
    EXPECT_EQ(result.text, "No host specified");
}

} // namespace
} // namespace zephrane::timeprog
