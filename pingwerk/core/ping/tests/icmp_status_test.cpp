// icmp_status_test.cpp - every row of the status table, the gaps and the
// system's messages outside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "icmp.h"
#include "icmp_status.h"

namespace pingwerk {
namespace {

struct StatusCase {
    uint32_t code;
    const char *text;
};

class StatusTexts : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTexts, MatchTheTable) { EXPECT_STREQ(IcmpStatusText(GetParam().code).c_str(), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Codes, StatusTexts,
    ::testing::Values(StatusCase{11001, "General failure"}, StatusCase{11002, "Destination net unreachable"},
                      StatusCase{11003, "Destination host unreachable"},
                      StatusCase{11004, "Destination protocol unreachable"},
                      StatusCase{11005, "Destination port unreachable"}, StatusCase{11006, "No resources"},
                      StatusCase{11007, "Bad option specified"}, StatusCase{11008, "Hardware error"},
                      StatusCase{11009, "Packet needs to be fragmented but DF set"},
                      StatusCase{11010, "Request timed out"}, StatusCase{11011, "General failure"},
                      StatusCase{11012, "Invalid source route specified"},
                      StatusCase{11013, "TTL expired in transit"},
                      StatusCase{11014, "TTL expired during reassembly"},
                      StatusCase{11015, "IP parameter problem"}, StatusCase{11016, "Source quench received"},
                      StatusCase{11017, "Specified option is too large"},
                      StatusCase{11018, "Destination specified is invalid"},
                      StatusCase{11050, "General failure"},
                      // Inside the range without a row.
                      StatusCase{11019, "Unknown error"}, StatusCase{11030, "Unknown error"},
                      StatusCase{11049, "Unknown error"},
                      // Outside it: the system's message.
                      StatusCase{EMSGSIZE, "Message too long"}, StatusCase{ENETDOWN, "Network is down"},
                      StatusCase{11000, "Unknown error 11000"}, StatusCase{11051, "Unknown error 11051"}));

TEST(StatusTexts, NoSocketAllowedSaysHowToAllowOne) {
    const std::string text = IcmpStatusText(kIcmpSocketsNotAllowed).c_str();
    EXPECT_NE(text.find("ping_group_range"), std::string::npos) << text;
    EXPECT_NE(text.find("cap_net_raw"), std::string::npos) << text;
}

} // namespace
} // namespace pingwerk
