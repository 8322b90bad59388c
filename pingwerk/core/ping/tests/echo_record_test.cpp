// echo_record_test.cpp - the record lines of pingwerk-echo: every kind read
// back as written, and the lines that are no record.
#include <gtest/gtest.h>

#include <string>

#include "echo_record.h"
#include "icmp.h"

namespace pingwerk {
namespace {

constexpr uint32_t kHostB = 0x0200C80Au; // 10.200.0.2

EchoRecord Make(RecordKind kind) {
    EchoRecord record;
    record.kind = kind;
    return record;
}

struct LineCase {
    EchoRecord record;
    const char *line;
};

class RecordLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(RecordLines, AreWrittenAndReadBack) {
    const LineCase &c = GetParam();
    char line[kRecordLineMax];
    EXPECT_EQ(std::string(line, FormatRecord(c.record, line)), c.line);
    EchoRecord read;
    ASSERT_TRUE(ParseRecord(c.line, read));
    EXPECT_EQ(read.kind, c.record.kind);
    EXPECT_EQ(read.status, c.record.status);
    EXPECT_EQ(read.address, c.record.address);
    EXPECT_EQ(read.rtt, c.record.rtt);
    EXPECT_EQ(read.sameData, c.record.sameData);
    EXPECT_EQ(read.hop, c.record.hop);
    EXPECT_EQ(read.probe, c.record.probe);
    EXPECT_EQ(read.count, c.record.count);
}

EchoRecord Echo(uint32_t status, uint32_t address, long rtt, bool same) {
    EchoRecord r = Make(RecordKind::kEcho);
    r.status = status;
    r.address = address;
    r.rtt = rtt;
    r.sameData = same;
    return r;
}
EchoRecord Hop(int hop) {
    EchoRecord r = Make(RecordKind::kHop);
    r.hop = hop;
    return r;
}
EchoRecord Probe(int hop, int probe, long rtt, uint32_t address) {
    EchoRecord r = Make(RecordKind::kProbe);
    r.hop = hop;
    r.probe = probe;
    r.rtt = rtt;
    r.address = address;
    return r;
}
EchoRecord Error(int hop, int probe, uint32_t status) {
    EchoRecord r = Make(RecordKind::kError);
    r.hop = hop;
    r.probe = probe;
    r.status = status;
    return r;
}
EchoRecord End(uint32_t count) {
    EchoRecord r = Make(RecordKind::kEnd);
    r.count = count;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, RecordLines,
    ::testing::Values(LineCase{Echo(IP_SUCCESS, kHostB, 12, true), "echo 0 10.200.0.2 12 1"},
                      LineCase{Echo(IP_SUCCESS, kHostB, 0, false), "echo 0 10.200.0.2 0 0"},
                      LineCase{Echo(IP_REQ_TIMED_OUT, 0, 1000, false), "echo 11010 0.0.0.0 1000 0"},
                      LineCase{Echo(kIcmpSocketsNotAllowed, 0, 0, false), "echo 536879105 0.0.0.0 0 0"},
                      LineCase{Echo(IP_SUCCESS, 0xFFFFFFFFu, 4294967295, true),
                               "echo 0 255.255.255.255 4294967295 1"},
                      LineCase{Hop(1), "hop 1"}, LineCase{Hop(255), "hop 255"},
                      LineCase{Probe(2, 3, 7, kHostB), "probe 2 3 7 10.200.0.2"},
                      LineCase{Probe(31, 1, kLostProbe, kHostB), "probe 31 1 * 10.200.0.2"},
                      LineCase{Error(4, 2, IP_DEST_HOST_UNREACHABLE), "error 4 2 11003"},
                      LineCase{End(0), "end 0"}, LineCase{End(2147483647), "end 2147483647"}));

class NoRecord : public ::testing::TestWithParam<const char *> {};

TEST_P(NoRecord, IsRefused) {
    EchoRecord read = Hop(9);
    EXPECT_FALSE(ParseRecord(GetParam(), read));
    EXPECT_EQ(read.kind, RecordKind::kHop); // left as it was
    EXPECT_EQ(read.hop, 9);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NoRecord,
    ::testing::Values("", " ", "end", "end ", " end 1", "end  1", "end 1 ", "end 1\r", "end -1", "end +1",
                      "end 4294967296", "end 99999999999", "end x", "END 1", "Reply from 10.200.0.2  5 ms",
                      "echo 0 10.200.0.2 5", "echo 0 10.200.0.2 5 1 7", "echo 0 10.200.0.2 5 2",
                      "echo 0 10.200.0.256 5 1", "echo 0 10.200.0 5 1", "echo 0 10.200.0.2.1 5 1",
                      "echo 0 10..0.2 5 1", "echo 0 0010.200.0.2 5 1", "echo 0 10.200.0.2 * 1", "hop 0",
                      "hop 256", "hop 1 2", "probe 1 0 5 10.200.0.2", "probe 1 4 5 10.200.0.2",
                      "probe 0 1 5 10.200.0.2", "probe 1 1 ** 10.200.0.2", "probe 1 1 5", "error 1 1",
                      "error 1 4 11003", "error 1 1 x", "ping 1", "pingwerk: Host name not found"));

} // namespace
} // namespace pingwerk
