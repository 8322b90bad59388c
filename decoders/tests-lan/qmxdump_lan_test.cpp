// qmxdump_lan_test.cpp - qmxdump on the dual-stack LAN sample with a fresh
// registry: the first start registers the shipped decoders, and every frame
// decodes to its last layer (tags, IPv6, ICMPv6, DNS, the port mapper over
// TCP with two records in one segment).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "capture_lab.h"

namespace {

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The hand-made frames at the end of samples/lan.pcap.
const char kLastFrames[] =
    "     101  02:57:55.000    52:12:85:B5:AB:81  EA:90:73:24:7A:A1  8100\n"
    "  802.1Q  id: 10  priority: 3  DEI: 0  type: 86DD\n"
    "    IPv6  src: fd00::2  dest: fd00::1  prot: 17\n"
    "      UDP  src port: 40001  dest port: 53  len: 37  checksum: 0000h\n"
    "        DNS  query  id: 4242h  AAAA www.zq.test\n"
    "     102  02:57:55.001    52:12:85:B5:AB:81  EA:90:73:24:7A:A1  8100\n"
    "  802.1Q  id: 10  priority: 3  DEI: 0  type: 86DD\n"
    "    IPv6  src: fd00::1  dest: fd00::2  prot: 17\n"
    "      UDP  src port: 53  dest port: 40001  len: 65  checksum: 0000h\n"
    "        DNS  reply  id: 4242h  AAAA www.zq.test  rcode: 0  answers: 1\n"
    "     103  02:57:55.002    52:12:85:B5:AB:81  EA:90:73:24:7A:A1  88A8\n"
    "  802.1ad  id: 20  priority: 1  DEI: 0  type: 8100\n"
    "  802.1Q  id: 30  priority: 4  DEI: 0  type: 86DD\n"
    "    IPv6  src: fd00::2  dest: fd00::1  prot: 17\n"
    "      UDP  src port: 40002  dest port: 53  len: 37  checksum: 0000h\n"
    "        DNS  query  id: 4242h  AAAA www.zq.test\n"
    "     104  02:57:55.003    52:12:85:B5:AB:81  EA:90:73:24:7A:A1  88A8\n"
    "  802.1ad  id: 20  priority: 1  DEI: 0  type: 8100\n"
    "  802.1Q  id: 30  priority: 4  DEI: 0  type: 86DD\n"
    "    IPv6  src: fd00::1  dest: fd00::2  prot: 17\n"
    "      UDP  src port: 53  dest port: 40002  len: 65  checksum: 0000h\n"
    "        DNS  reply  id: 4242h  AAAA www.zq.test  rcode: 0  answers: 1\n"
    "     105  02:57:55.004    52:12:85:B5:AB:81  EA:90:73:24:7A:A1  86DD\n"
    "  IPv6  src: fe80::e890:73ff:fe24:7aa1  dest: ff02::1  prot: 58\n"
    "  ICMPv6  Type: 134  Code: 0  Checksum: 0000\n"
    "     106  02:57:55.005    52:12:85:B5:AB:81  EA:90:73:24:7A:A1  86DD\n"
    "  IPv6  src: fd00::2  dest: fd00::1  prot: 17\n"
    "    UDP  src port: 40003  dest port: 53  len: 37  checksum: 0000h\n"
    "      DNS  query  id: 4242h  AAAA www.zq.test\n"
    "     107  02:57:55.006    52:12:85:B5:AB:81  EA:90:73:24:7A:A1  0800\n"
    "  IP  src: 010.078.000.001  dest: 010.078.000.002  prot: 6 \n"
    "    TCP  src port: 1023  dest port: 111  flags: -AP---\n"
    "      RPC: Call  Prog: 100000  Procedure: 3\n"
    "        Port Mapper Protocol Proc: 3  PMAPPROC_GETPORT  CALL\n"
    "        RPC: Call  Prog: 100000  Procedure: 0\n"
    "          Port Mapper Protocol Proc: 0  PMAPPROC_NULL  CALL\n"
    "     108  02:57:55.007    52:12:85:B5:AB:81  EA:90:73:24:7A:A1  0800\n"
    "  IP  src: 010.078.000.001  dest: 010.078.000.002  prot: 6 \n"
    "    TCP  src port: 111  dest port: 1023  flags: -AP---\n"
    "      RPC: Reply Program: 100000 Proc: 3\n"
    "        Port Mapper Protocol Proc: 3  PMAPPROC_GETPORT  REPLY\n"
    "        RPC: Reply Program: 100000 Proc: 0\n"
    "          Port Mapper Protocol Proc: 0  PMAPPROC_NULL  REPLY\n"
;

TEST(QmxdumpLan, TheFirstStartDecodesTheLanToItsLastLayers) {
    zephrane::testing::TempDir dir;
    const std::string out = dir.file("out.txt");
    int status = zephrane::testing::RunCommand(
        {"env", "ZEPHRANE_REGISTRY=" + dir.file("registry.db"), "TZ=UTC", "sh", "-c",
         "exec \"$0\" \"$@\" 2>\"" + dir.file("err.txt") + "\"", QMXDUMP_PATH, "--no-details", "--frames", "101-108",
         LAN_SAMPLE},
        qmx::testing::LabOptions(out));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(out), kLastFrames);
    EXPECT_NE(ReadAll(dir.file("err.txt")).find("registered the shipped decoders"), std::string::npos);
}

} // namespace
