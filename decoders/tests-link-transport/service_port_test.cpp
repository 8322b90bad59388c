// service_port_test.cpp - which port TCP and UDP hand on as the service port
// (nextKey) and which as the other port (nextAltKey), including the
// non-service port list and the UDP port table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_entries.h"

namespace {

struct Ports {
    uint16_t service;
    uint16_t other;
    std::string keySpace;
};

// Calls a transport summary on a bare header from source to destination.
Ports Choose(const char *plugin, const char *tag, uint16_t source, uint16_t destination) {
    std::vector<uint8_t> header(20, 0);
    header[0] = static_cast<uint8_t>(source >> 8);
    header[1] = static_cast<uint8_t>(source);
    header[2] = static_cast<uint8_t>(destination >> 8);
    header[3] = static_cast<uint8_t>(destination);
    header[12] = 0x50; // TCP data offset 5
    qmx::testing::SummaryCall call = qmx::testing::CallSummary(lt::FindDecoder(plugin, tag).summary, header, 0);
    EXPECT_EQ(call.status, PARSE_OK);
    const SummaryResult &r = call.result;
    EXPECT_EQ(r.nextKeyLength, 2);
    EXPECT_EQ(r.nextAltKeyLength, 2);
    return {static_cast<uint16_t>(r.nextKey[0] << 8 | r.nextKey[1]),
            static_cast<uint16_t>(r.nextAltKey[0] << 8 | r.nextAltKey[1]),
            std::string(r.nextKeySpace, static_cast<size_t>(r.nextKeySpaceLength))};
}

void ResetUdpPortTable() {
    ParserRegistration reg;
    ASSERT_EQ(lt::Plugin("qpdudp").registration()(&reg), PARSE_LAST);
}

struct PortCase {
    uint16_t source;
    uint16_t destination;
    uint16_t service;
    uint16_t other;
};

// The choice without any remembered pair, the same for TCP and UDP.
const PortCase kStatelessCases[] = {
    {1025, 23, 23, 1025},  // client to server
    {80, 1025, 80, 1025},  // a server's reply
    {300, 25, 25, 300},    // both below 1024, 25 is a service
    {25, 300, 25, 300},    // both below 1024, 300 is listed
    {3000, 4000, 4000, 3000},
    {23, 23, 23, 23},      // equal ports
    {5000, 5000, 5000, 5000},
    {1024, 1023, 1023, 1024},  // the list counts only when both are below 1024
    {1023, 1024, 1023, 1024},
    {700, 1023, 700, 1023},
    {1023, 700, 700, 1023},
    {100, 0, 100, 0},
    {0, 100, 100, 0},
    {5000, 1024, 1024, 5000},
};

// The edges of every range of the non-service port list, as destinations of
// a segment from port 100.
const std::pair<uint16_t, bool> kListEdges[] = {
    {0, true},     {1, false},    {223, false},  {224, true},   {241, true},   {242, true},
    {243, false},  {244, true},   {245, false},  {246, false},  {247, true},   {255, true},
    {256, true},   {343, true},   {344, false},  {348, false},  {349, true},   {370, true},
    {371, false},  {398, false},  {399, true},   {400, false},  {450, false},  {451, true},
    {511, true},   {512, false},  {1022, false}, {1023, true},
};

} // namespace

TEST(LinkTransportServicePort, TcpAndUdpChooseTheSamePortWithoutRememberedPairs) {
    for (const char *tag : {"TCP", "UDP"}) {
        const char *plugin = std::string(tag) == "TCP" ? "qpdtcp" : "qpdudp";
        const std::string space = std::string(tag) + " Port";
        for (const PortCase &c : kStatelessCases) {
            ResetUdpPortTable();
            Ports got = Choose(plugin, tag, c.source, c.destination);
            EXPECT_EQ(got.service, c.service) << tag << " " << c.source << " -> " << c.destination;
            EXPECT_EQ(got.other, c.other) << tag << " " << c.source << " -> " << c.destination;
            EXPECT_EQ(got.keySpace, space);
        }
    }
}

TEST(LinkTransportServicePort, NonServicePortListEdges) {
    for (const char *tag : {"TCP", "UDP"}) {
        const char *plugin = std::string(tag) == "TCP" ? "qpdtcp" : "qpdudp";
        for (auto [port, listed] : kListEdges) {
            Ports got = Choose(plugin, tag, 100, port);
            EXPECT_EQ(got.service, listed ? 100 : port) << tag << " port " << port;
        }
    }
}

namespace {

struct UdpScenario {
    const char *what;
    std::vector<PortCase> datagrams; // decoded in order after a registration
};

const UdpScenario kUdpScenarios[] = {
    // The TFTP server answers from a new port; both directions keep port 69.
    {"TFTP transfer", {{1500, 69, 69, 1500}, {2100, 1500, 69, 1500}, {1500, 2100, 69, 2100}}},
    {"no pair remembered", {{1500, 3000, 3000, 1500}}},
    // 5000 lies outside the table: nothing is remembered for it.
    {"high client port", {{5000, 53, 53, 5000}, {3000, 5000, 5000, 3000}}},
    {"pair learnt from the server's side", {{69, 1600, 69, 1600}, {2000, 1600, 69, 1600}}},
    {"table edges",
     {{1024, 69, 69, 1024}, {2047, 161, 161, 2047}, {2048, 53, 53, 2048}, {3000, 1024, 69, 1024},
      {3000, 2047, 161, 2047}, {3000, 2048, 2048, 3000}}},
    // The destination's pair wins over the source's.
    {"destination looked up first",
     {{1500, 69, 69, 1500}, {1600, 161, 161, 1600}, {1500, 1600, 161, 1600}, {1600, 1500, 69, 1500}}},
    {"the latest pair counts", {{1500, 69, 69, 1500}, {1500, 53, 53, 1500}, {2100, 1500, 53, 1500}}},
    // Two ports below 1024 teach the table nothing.
    {"low pairs are not remembered", {{300, 25, 25, 300}, {3000, 4000, 4000, 3000}}},
};

} // namespace

TEST(LinkTransportServicePort, UdpPortTableScenarios) {
    for (const UdpScenario &s : kUdpScenarios) {
        ResetUdpPortTable();
        for (const PortCase &c : s.datagrams) {
            Ports got = Choose("qpdudp", "UDP", c.source, c.destination);
            EXPECT_EQ(got.service, c.service) << s.what << ": " << c.source << " -> " << c.destination;
            EXPECT_EQ(got.other, c.other) << s.what << ": " << c.source << " -> " << c.destination;
        }
    }
}

// Registration forgets every pair: the server's answer is then taken by its
// destination port.
TEST(LinkTransportServicePort, UdpRegistrationResetsThePortTable) {
    ResetUdpPortTable();
    EXPECT_EQ(Choose("qpdudp", "UDP", 1500, 69).service, 69);
    EXPECT_EQ(Choose("qpdudp", "UDP", 2100, 1500).service, 69);
    ResetUdpPortTable();
    Ports got = Choose("qpdudp", "UDP", 2100, 1500);
    EXPECT_EQ(got.service, 1500);
    EXPECT_EQ(got.other, 2100);
}

// TCP keeps no state: a pair that would teach UDP's table changes nothing.
TEST(LinkTransportServicePort, TcpRemembersNothing) {
    EXPECT_EQ(Choose("qpdtcp", "TCP", 1500, 69).service, 69);
    Ports got = Choose("qpdtcp", "TCP", 2100, 1500);
    EXPECT_EQ(got.service, 1500);
    EXPECT_EQ(got.other, 2100);
}
