// content_filter_test.cpp - the content filter's decision for one layer and
// the setting of the filter's fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "content_filter.h"

namespace qmx {
namespace {

const char *kTcp = "TCP - Transmission Control Protocol";

FilterSettings Settings(const char *protocol, const char *value, int32_t type, uint32_t offset) {
    FilterSettings s{};
    StoreContentFilter(s, protocol, value, type, offset);
    return s;
}

// An Ethernet, IP and TCP frame: the TCP layer starts at 34, its source
// port 1025 and destination port 80; an HTTP request follows at 54.
std::vector<uint8_t> TcpFrame(uint16_t destinationPort, const std::string &payload) {
    std::vector<uint8_t> frame(54, 0);
    frame[12] = 0x08;
    frame[34] = 0x04;
    frame[35] = 0x01;
    frame[36] = static_cast<uint8_t>(destinationPort >> 8);
    frame[37] = static_cast<uint8_t>(destinationPort);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

TEST(ContentFilter, DecidesPerLayer) {
    const std::vector<uint8_t> web = TcpFrame(80, "GET / HTTP/1.0\r\n");
    const std::vector<uint8_t> mail = TcpFrame(25, "HELO x\r\n");
    struct Case {
        const char *name;
        FilterSettings settings;
        const char *entryName;
        int32_t layerOffset;
        const std::vector<uint8_t> *frame;
        int rejects;
    } cases[] = {
        {"no filter shows everything", Settings("", "", kFilterNoType, 0), "Ethernet", 0, &web, 0},
        {"protocol alone", Settings(kTcp, "", kFilterNoType, 0), kTcp, 34, &web, 0},
        {"name compared without case", Settings("tcp - TRANSMISSION control protocol", "", kFilterNoType, 0), kTcp, 34,
         &web, 0},
        {"another protocol is hidden", Settings(kTcp, "", kFilterNoType, 0), "IP - Internet Protocol", 14, &web, 1},
        {"a longer name is another", Settings("TCP", "", kFilterNoType, 0), kTcp, 34, &web, 1},
        {"WORD 80 at offset 2 of TCP", Settings(kTcp, "80", kFilterWord, 2), kTcp, 34, &web, 0},
        {"WORD 80 against port 25", Settings(kTcp, "80", kFilterWord, 2), kTcp, 34, &mail, 1},
        {"WORD keeps the low 16 bits", Settings(kTcp, "65616", kFilterWord, 2), kTcp, 34, &web, 0},
        {"BYTE keeps the low 8 bits", Settings(kTcp, "260", kFilterByte, 0), kTcp, 34, &web, 0},
        {"BYTE mismatch", Settings(kTcp, "5", kFilterByte, 0), kTcp, 34, &web, 1},
        {"DWORD 2048 at the ethertype", Settings("Ethernet", "2048", kFilterDword, 10), "Ethernet", 0, &web, 0},
        {"DWORD of the ports", Settings(kTcp, "67174480", kFilterDword, 0), kTcp, 34, &web, 0},
        {"value with white space, sign and tail", Settings(kTcp, "  +80abc", kFilterWord, 2), kTcp, 34, &web, 0},
        {"negative value", Settings(kTcp, "-1", kFilterWord, 4), kTcp, 34, &web, 1},
        {"no digits read as 0", Settings(kTcp, "x", kFilterWord, 4), kTcp, 34, &web, 0},
        {"STRING GET", Settings("HTTP", "GET", kFilterString, 0), "HTTP", 54, &web, 0},
        {"STRING is case-sensitive", Settings("HTTP", "get", kFilterString, 0), "HTTP", 54, &web, 1},
        {"STRING of another request", Settings("HTTP", "GET", kFilterString, 0), "HTTP", 54, &mail, 1},
        {"STRING longer than the rest of the frame",
         Settings("HTTP", "GET / HTTP/1.0\r\nHost", kFilterString, 0), "HTTP", 54, &web, 1},
        {"a value with no type: the protocol decides", Settings(kTcp, "999", kFilterNoType, 2), kTcp, 34, &web, 0},
        {"unknown type number", Settings(kTcp, "999", 7, 2), kTcp, 34, &web, 0},
        {"position at the frame's end", Settings(kTcp, "0", kFilterNoType, 36), kTcp, 34, &web, 1},
        {"WORD needing a byte past the end", Settings(kTcp, "0", kFilterWord, 35), kTcp, 34, &web, 1},
        {"offset at the top of its range", Settings(kTcp, "0", kFilterByte, 0xFFFFFFFF), kTcp, 34, &web, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContentFilterRejects(c.settings, c.entryName, c.layerOffset, c.frame->data(),
                                       static_cast<int32_t>(c.frame->size())),
                  c.rejects);
    }
}

TEST(ContentFilter, NoFrameIsOutOfRangeNotARead) {
    FilterSettings s = Settings(kTcp, "0", kFilterByte, 0);
    EXPECT_EQ(ContentFilterRejects(s, kTcp, 0, nullptr, 0), 1);
    EXPECT_EQ(ContentFilterRejects(s, kTcp, 0, nullptr, -5), 1);
}

TEST(StoreContentFilter, FollowsTheDialogsOk) {
    FilterSettings s{};
    StoreContentFilter(s, kTcp, "80", kFilterWord, 2);
    EXPECT_STREQ(s.protocol, kTcp);
    EXPECT_STREQ(s.value, "80");
    EXPECT_EQ(s.valueType, kFilterWord);
    EXPECT_EQ(s.offset, 2u);
    // An empty protocol clears only the protocol.
    StoreContentFilter(s, "", "", kFilterNoType, 0);
    EXPECT_STREQ(s.protocol, "");
    EXPECT_STREQ(s.value, "80");
    // An empty value clears the value; type and offset stay.
    StoreContentFilter(s, "HTTP", "", kFilterString, 9);
    EXPECT_STREQ(s.value, "");
    EXPECT_EQ(s.valueType, kFilterWord);
    EXPECT_EQ(s.offset, 2u);
    // Texts are cut to their fields.
    std::string longName(100, 'n');
    std::string longValue(100, 'v');
    StoreContentFilter(s, longName, longValue, kFilterString, 0);
    EXPECT_EQ(std::strlen(s.protocol), 63u);
    EXPECT_EQ(std::strlen(s.value), 31u);
}

} // namespace
} // namespace qmx
