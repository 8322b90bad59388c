// hop_line_test.cpp - the cells of a hop line as its probes come in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace.h"
#include "trace_names.h"

namespace pingwerk {
namespace {

using testing::kDestination;
using testing::kRouter;

struct HopCase {
    const char *name;
    std::vector<long> rtts; // kNoReply for a lost probe
    uint32_t replier;
    const char *text;
};

class HopCases : public ::testing::TestWithParam<HopCase> {
  protected:
    void SetUp() override { SetNameResolver(&testing::kLabNames); }
    void TearDown() override { SetNameResolver(nullptr); }
};

TEST_P(HopCases, EndAsTheyShould) {
    OutputPane pane;
    HopLine line;
    HopProbe(pane, line, 3, 0, 0, 0);
    for (size_t i = 0; i < GetParam().rtts.size(); ++i) {
        HopProbe(pane, line, 3, static_cast<int>(i + 1), GetParam().rtts[i], GetParam().replier);
    }
    EXPECT_EQ(pane.Text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Hops, HopCases,
    ::testing::Values(
        // A blank, 3, a point, three blanks, the mean 11, " : ", name and address.
        HopCase{"NamedRouter", {12, 10, 11}, kRouter, " 3.   11 : gw.lab (10.200.0.254)\r\n"},
        HopCase{"NoName", {1, 2, 3}, kDestination, " 3.    2 : 10.200.1.2\r\n"},
        HopCase{"AllLost", {kNoReply, kNoReply, kNoReply}, kRouter, " 3.    * : Request timed out\r\n"},
        // Probe 3 lost: the router named by the earlier probes.
        HopCase{"LastLost", {4, 6, kNoReply}, kRouter, " 3.    * : gw.lab (10.200.0.254)\r\n"},
        // Lost probes count 1000 ms in the mean: (1000 + 20 + 30) / 3.
        HopCase{"FirstLost", {kNoReply, 20, 30}, kRouter, " 3.  350 : gw.lab (10.200.0.254)\r\n"}),
    [](const ::testing::TestParamInfo<HopCase> &param) { return param.param.name; });

TEST(HopCells, ReplaceEachOtherInPlace) {
    SetNameResolver(&testing::kLabNames);
    OutputPane pane;
    HopLine line;
    std::vector<std::string> cells;
    HopProbe(pane, line, 1, 0, 0, 0);
    cells.push_back(pane.Text());
    HopProbe(pane, line, 1, 1, kNoReply, kDestination);
    cells.push_back(pane.Text());
    HopProbe(pane, line, 1, 2, 20, kRouter);
    cells.push_back(pane.Text());
    HopProbe(pane, line, 1, 3, kNoReply, kDestination);
    cells.push_back(pane.Text());
    SetNameResolver(nullptr);
    EXPECT_EQ(cells, (std::vector<std::string>{" 1.     ", " 1.  *  ",
                                               " 1.  510", // (1000 + 20) / 2
                                               " 1.    * : gw.lab (10.200.0.254)\r\n"}));
}

TEST(HopCells, AllLostShowTheAsteriskInTheColumnOfEachProbe) {
    OutputPane pane;
    HopLine line;
    std::vector<std::string> cells;
    HopProbe(pane, line, 12, 0, 0, 0);
    for (int probe = 1; probe <= 3; ++probe) {
        HopProbe(pane, line, 12, probe, kNoReply, kDestination);
        cells.push_back(pane.Text().substr(4, 4));
    }
    EXPECT_EQ(cells, (std::vector<std::string>{" *  ", "  * ", "   *"}));
}

TEST(HopError, ContinuesTheLineAndLaterCellsStartALineOfTheirOwn) {
    SetNameResolver(&testing::kLabNames);
    OutputPane pane;
    HopLine line;
    HopProbe(pane, line, 2, 0, 0, 0);
    HopError(pane, line, 2, kDestination, IP_GENERAL_FAILURE);
    HopProbe(pane, line, 2, 2, kNoReply, kDestination);
    HopProbe(pane, line, 2, 3, kNoReply, kDestination);
    SetNameResolver(nullptr);
    EXPECT_EQ(pane.Text(), " 2.     2. [unknown] - 10.200.1.2: General failure\r\n"
                           " 2.    * : Request timed out\r\n");
}

TEST(HopError, NamesTheDestinationWhenItHasAName) {
    SetNameResolver(&testing::kLabNames);
    OutputPane pane;
    HopLine line;
    HopProbe(pane, line, 1, 0, 0, 0);
    HopError(pane, line, 1, testing::kRouter, IP_DEST_NET_UNREACHABLE);
    SetNameResolver(nullptr);
    EXPECT_EQ(pane.Text(), " 1.     1. gw.lab - 10.200.0.254: Destination net unreachable\r\n");
}

} // namespace
} // namespace pingwerk
