// node_status_test.cpp - the request's bytes and the reply reader, also for
// replies that lie about their counts and lengths.
#include <gtest/gtest.h>

#include <cstring>

#include "nbns_frames.h"
#include "node_status.h"

namespace pingwerk {
namespace {

using testing::NodeStatusReply;
using testing::ReplyShape;
using testing::TableName;

const std::vector<TableName> kNames = {
    {"DESK7", 0x00, 0x0400}, {"DESK7", 0x03, 0x0400}, {"DESK7", 0x20, 0x0400},
    {"ORCHARD", 0x00, 0x8400}, {"ORCHARD", 0x1E, 0x8400},
};

TEST(NodeStatusTest, RequestAsksForTheStarNameWithTypeNbstat)
{
    uint8_t request[kNodeStatusRequestSize];
    ASSERT_EQ(EncodeNodeStatusRequest(0x1234, request), kNodeStatusRequestSize);
    const uint8_t header[12] = {0x12, 0x34, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(request, header, 12), 0);
    EXPECT_EQ(request[12], 32);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(request + 13), 32), "CK" + std::string(30, 'A'));
    EXPECT_EQ(request[45], 0);
    const uint8_t tail[4] = {0x00, 0x21, 0x00, 0x01};
    EXPECT_EQ(std::memcmp(request + 46, tail, 4), 0);
    uint8_t small[49];
    EXPECT_EQ(EncodeNodeStatusRequest(1, small), 0u);
}

TEST(NodeStatusTest, ReadsTheNamesAndTheUnitId)
{
    const auto reply = NodeStatusReply(7, kNames);
    NodeStatus status;
    ASSERT_EQ(ParseNodeStatusReply(reply, 7, status), 0);
    ASSERT_EQ(status.names.size(), kNames.size());
    EXPECT_EQ(std::string(status.names[3].name, 15), "ORCHARD        ");
    EXPECT_EQ(status.names[1].suffix, 0x03);
    EXPECT_EQ(status.names[4].flags, 0x8400);
    const uint8_t unit[6] = {0x00, 0x16, 0x3E, 0x01, 0x02, 0x03};
    EXPECT_EQ(std::memcmp(status.unitId, unit, 6), 0);
}

TEST(NodeStatusTest, CountsAreBoundedByTheBytesThatAreThere)
{
    struct Case {
        const char *what;
        ReplyShape shape;
        size_t cut; // bytes removed from the end
        size_t names;
    };
    const Case cases[] = {
        {"count above the names sent", {.nameCount = 200}, 46, 5},
        {"count of 255 with the statistics cut", {.nameCount = 255}, 46 + 10, 4},
        {"data length beyond the datagram", {.dataLength = 0xFFFF}, 0, 5},
        {"data length shorter than the names", {.dataLength = 1 + 18 * 2}, 0, 2},
        {"count below the names sent", {.nameCount = 3}, 0, 3},
        {"no names", {.nameCount = 0}, 0, 0},
        {"compressed answer name", {.compressedName = true}, 0, 5},
    };
    for (const Case &c : cases) {
        auto reply = NodeStatusReply(9, kNames, c.shape);
        reply.resize(reply.size() - c.cut);
        NodeStatus status;
        ASSERT_EQ(ParseNodeStatusReply(reply, 9, status), 0) << c.what;
        EXPECT_EQ(status.names.size(), c.names) << c.what;
    }
}

TEST(NodeStatusTest, AtMostWhatTheReplyAreaHolds)
{
    std::vector<TableName> many;
    for (int i = 0; i < 40; ++i)
        many.push_back({"N" + std::to_string(i), 0x00, 0x0400});
    NodeStatus status;
    ASSERT_EQ(ParseNodeStatusReply(NodeStatusReply(3, many), 3, status), 0);
    EXPECT_EQ(status.names.size(), kMaxTableNames);
}

TEST(NodeStatusTest, RefusesWhatIsNotTheAnswer)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        uint16_t id;
    };
    auto query = NodeStatusReply(5, kNames, {.flags = 0x0000});
    auto error = NodeStatusReply(5, kNames, {.flags = 0x8403});
    auto noAnswer = NodeStatusReply(5, kNames);
    noAnswer[7] = 0;
    auto wrongType = NodeStatusReply(5, kNames);
    wrongType[12 + 34 + 1] = 0x20; // NB instead of NBSTAT
    auto reservedLabel = NodeStatusReply(5, kNames, {.compressedName = true});
    reservedLabel[12] = 0x80;
    auto longLabel = NodeStatusReply(5, kNames);
    longLabel[12] = 0x3F;
    longLabel.resize(12 + 40);
    auto cut = NodeStatusReply(5, kNames);
    cut.resize(50);
    const Case cases[] = {
        {"empty", {}, 5},
        {"header only", std::vector<uint8_t>(12, 0), 0},
        {"another transaction", NodeStatusReply(6, kNames), 5},
        {"a query", query, 5},
        {"an error code", error, 5},
        {"no answer", noAnswer, 5},
        {"not NBSTAT", wrongType, 5},
        {"reserved label type", reservedLabel, 5},
        {"label past the end", longLabel, 5},
        {"cut inside the answer", cut, 5},
    };
    for (const Case &c : cases) {
        NodeStatus status;
        EXPECT_EQ(ParseNodeStatusReply(c.bytes, c.id, status), -1) << c.what;
        EXPECT_TRUE(status.names.empty()) << c.what;
    }
}

} // namespace
} // namespace pingwerk
