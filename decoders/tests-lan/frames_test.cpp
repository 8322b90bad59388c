// frames_test.cpp - hand-made frames through the decode chain: IPv6 with
// extension headers (whole, cut short, past the frame, fragments), stacked
// tags, ICMPv6 messages with neighbour discovery options, and DNS messages
// with every record type shown and every kind of bad name (pointer loops,
// pointers and labels past the end).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lan_frames.h"
#include "plugin_harness.h"
#include "test_frames.h"

using namespace lan;
using qmx::testing::DecoderChain;
using qmx::testing::Row;

namespace {

DecoderChain &Chain() {
    static DecoderChain chain({"qpdetnt", "qpdarp", "qpdip", "qpdipv6", "qpdvlan", "qpdtcp", "qpdudp", "qpddns"});
    return chain;
}

const std::string kEthernetPrefix = "       1  00:00:00.000    02:00:00:00:00:02  02:00:00:00:00:01  ";

// The layer rows of a frame (details off), the Ethernet row without its
// addresses and number.
std::vector<std::string> Layers(const Bytes &frame) {
    qmx::ViewSwitches summaries;
    summaries.showDetails = false;
    std::vector<std::string> texts;
    for (const Row &row : Chain().Decode(frame, summaries)) texts.push_back(row.text);
    if (!texts.empty() && texts[0].rfind(kEthernetPrefix, 0) == 0) texts[0] = texts[0].substr(kEthernetPrefix.size());
    return texts;
}

std::vector<std::string> DetailsOf(const Bytes &frame, std::string_view layer) {
    auto rows = qmx::testing::FindLayer(Chain().Decode(frame), layer);
    return rows ? rows->detailTexts() : std::vector<std::string>{"no layer " + std::string(layer)};
}

const Bytes kQuery =
    DnsHeader(0x1234, 0x0100, 1, 0, 0, 0).name("www.example.com").u16(1).u16(1).bytes;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Cut(Bytes frame, size_t length) {
    frame.resize(length);
    return frame;
}

// An IPv6 frame from fe80::1 to fe80::2 carrying payload as next header.
Bytes V6(uint8_t next, const Bytes &payload) { return Ethernet(0x86DD, Ipv6(next, payload)); }

const std::string kV6Udp = "IPv6  src: fe80::1  dest: fe80::2  prot: 17";

struct LayerCase {
    const char *name;
    Bytes frame;
    std::vector<std::string> layers;
};

const Bytes kExtensionChain = Cat({Extension(60, 0, {1, 4}), Extension(43, 0, {}), Extension(kUdp, 0, {4, 0})});

Bytes Arp() {
    Bytes arp(28, 0);
    arp[7] = 1;
    return arp;
}

Bytes TcpDns(const Bytes &payload) { return V6(kTcp, Tcp(40000, 53, payload)); }

Bytes Prefixed(const Bytes &message, unsigned length) { return Writer().u16(length).raw(message).bytes; }

TEST(LanFrames, LayersOfEachFrame) {
    const Bytes query = Udp(40000, 53, kQuery);
    const std::string udpRow = "UDP  src port: 40000  dest port: 53  len: 41  checksum: 0000h";
    const std::string queryRow = "DNS  query  id: 1234h  A www.example.com";
    const std::string tcpRow = "TCP  src port: 40000  dest port: 53  flags: -AP---";
    Bytes second = kQuery;
    second[1] = 0x35;
    LayerCase cases[] = {
        {"DNS over UDP over IPv6", V6(kUdp, query), {"86DD", kV6Udp, udpRow, queryRow}},
        {"stacked 802.1ad and 802.1Q tags before IPv6",
         Ethernet(0x88A8, Tag(0, 0, 100, 0x8100, Tag(5, 1, 200, 0x86DD, Ipv6(58, {128, 0, 0, 0, 0, 1, 0, 1})))),
         {"88A8", "802.1ad  id: 100  priority: 0  DEI: 0  type: 8100",
          "802.1Q  id: 200  priority: 5  DEI: 1  type: 86DD", "IPv6  src: fe80::1  dest: fe80::2  prot: 58",
          "ICMPv6  Type: 128  Code: 0  Checksum: 0000"}},
        {"a tag before ARP", Ethernet(0x8100, Tag(0, 0, 4095, 0x0806, Arp())),
         {"8100", "802.1Q  id: 4095  priority: 0  DEI: 0  type: 0806",
          "ARP  request  Sender IP: 000.000.000.000  Target IP: 000.000.000.000"}},
        {"a tag cut short", Ethernet(0x8100, {0, 5, 8}), {"8100"}},
        {"an IPv6 header cut short", Cut(V6(kUdp, query), 14 + 39), {"86DD"}},
        {"three extension headers before UDP", V6(0, Cat({kExtensionChain, query})),
         {"86DD", kV6Udp, udpRow, queryRow}},
        {"an extension header that runs past the frame", Cut(V6(0, Extension(kUdp, 4, {})), 14 + 40 + 16),
         {"86DD", "IPv6  src: fe80::1  dest: fe80::2  prot: 0 "}},
        {"the frame ends inside an extension header's first two bytes", Cut(V6(60, Extension(kUdp, 0, {})), 14 + 41),
         {"86DD", "IPv6  src: fe80::1  dest: fe80::2  prot: 60"}},
        {"a first fragment hands on its protocol", V6(44, Cat({Fragment(kUdp, 0, true, 7), query})),
         {"86DD", kV6Udp, udpRow, queryRow}},
        {"a later fragment ends the chain", V6(44, Cat({Fragment(kUdp, 100, false, 7), query})), {"86DD", kV6Udp}},
        {"no next header", V6(59, {}), {"86DD", "IPv6  src: fe80::1  dest: fe80::2  prot: 59"}},
        {"two DNS messages in one TCP segment", TcpDns(Cat({Prefixed(kQuery, 33), Prefixed(second, 33)})),
         {"86DD", "IPv6  src: fe80::1  dest: fe80::2  prot: 6 ", tcpRow, queryRow,
          "DNS  query  id: 1235h  A www.example.com"}},
        {"a DNS message that continues in the next segment", TcpDns(Prefixed(kQuery, 200)),
         {"86DD", "IPv6  src: fe80::1  dest: fe80::2  prot: 6 ", tcpRow, queryRow}},
        {"a TCP segment too short for a DNS header", TcpDns({0, 33, 0x12, 0x34}),
         {"86DD", "IPv6  src: fe80::1  dest: fe80::2  prot: 6 ", tcpRow}},
        {"a TCP segment whose length is below a DNS header's", TcpDns(Prefixed(kQuery, 11)),
         {"86DD", "IPv6  src: fe80::1  dest: fe80::2  prot: 6 ", tcpRow}},
    };
    for (const LayerCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Layers(c.frame), c.layers);
        qmx::testing::DecodeEveryPrefix(Chain(), c.frame);
    }
}

struct DetailCase {
    const char *name;
    Bytes frame;
    std::string layer; // the summary the lines belong to
    std::vector<std::string> lines;
};

Bytes Icmp6(const Bytes &message) { return V6(58, message); }

const Bytes kLinkOption1 = {1, 1, 2, 0, 0, 0, 0, 1};
const Bytes kLinkOption2 = {2, 1, 2, 0, 0, 0, 0, 2};
const Bytes kFe80_2 = Address({0xfe80, 0, 0, 0, 0, 0, 0, 2});

TEST(LanFrames, Ipv6AndIcmpv6Lines) {
    const Bytes ra = Writer()
                         .raw({134, 0, 0, 0, 64, 0x80})
                         .u16(1800)
                         .u32(0)
                         .u32(0)
                         .raw({3, 4, 64, 0xC0})
                         .u32(86400)
                         .u32(14400)
                         .u32(0)
                         .raw(Address({0x2001, 0xdb8, 1, 0, 0, 0, 0, 0}))
                         .raw({5, 1, 0, 0})
                         .u32(1500)
                         .bytes;
    DetailCase cases[] = {
        {"the fixed header and three extension headers", V6(0, Cat({kExtensionChain, Udp(40000, 53, kQuery)})),
         kV6Udp,
         {"Version        : 6", "Traffic class  : 00h", "Flow label     : 00000h", "Payload length : 65",
          "Next header    : 0 ", "Hop limit      : 64", "Source IP      : fe80::1", "Dest IP        : fe80::2",
          "Hop-by-hop     : next header 60  length 8", "  Option       : type 1  length 4",
          "Dest options   : next header 43  length 8", "  Option       : type 0  length 0",
          "  Option       : type 0  length 0", "  Option       : type 0  length 0", "  Option       : type 0  length 0",
          "  Option       : type 0  length 0", "  Option       : type 0  length 0",
          "Routing        : next header 17  length 8  type 4  segments left 0",
          "UDP  src port: 40000  dest port: 53  len: 41  checksum: 0000h"}},
        {"a chain past the frame", Cut(V6(44, Cat({Fragment(0, 0, true, 9), Extension(kUdp, 4, {})})), 14 + 40 + 8 + 4),
         "IPv6  src: fe80::1  dest: fe80::2  prot: 0 ",
         {"Version        : 6", "Traffic class  : 00h", "Flow label     : 00000h", "Payload length : 48",
          "Next header    : 44", "Hop limit      : 64", "Source IP      : fe80::1", "Dest IP        : fe80::2",
          "Fragment       : next header 0  offset 0  more 1  id 00000009h",
          "Extension header 0 runs past the end of the frame"}},
        {"neighbour solicitation", Icmp6(Cat({{135, 0, 0x12, 0x34, 0, 0, 0, 0}, kFe80_2, kLinkOption1})),
         "ICMPv6  Type: 135  Code: 0  Checksum: 1234",
         {"Type           : 135  (neighbor solicitation)", "Code           : 0", "Checksum       : 1234h",
          "Target         : fe80::2", "Source link address: 02:00:00:00:00:01"}},
        {"neighbour advertisement", Icmp6(Cat({{136, 0, 0, 0, 0x60, 0, 0, 0}, kFe80_2, kLinkOption2})),
         "ICMPv6  Type: 136",
         {"Type           : 136  (neighbor advertisement)", "Code           : 0", "Checksum       : 0000h",
          "Flags          : R: 0  S: 1  O: 1", "Target         : fe80::2", "Target link address: 02:00:00:00:00:02"}},
        {"router solicitation", Icmp6(Cat({{133, 0, 0, 0, 0, 0, 0, 0}, kLinkOption1})), "ICMPv6  Type: 133",
         {"Type           : 133  (router solicitation)", "Code           : 0", "Checksum       : 0000h",
          "Source link address: 02:00:00:00:00:01"}},
        {"router advertisement with prefix and MTU", Icmp6(ra), "ICMPv6  Type: 134",
         {"Type           : 134  (router advertisement)", "Code           : 0", "Checksum       : 0000h",
          "Cur hop limit  : 64", "Flags          : 80h  M: 1  O: 0", "Router lifetime: 1800", "Reachable time : 0",
          "Retrans timer  : 0", "Prefix         : 2001:db8:1::/64  L: 1  A: 1  valid: 86400  preferred: 14400",
          "MTU            : 1500"}},
        {"redirect with an option of length 0",
         Icmp6(Cat({{137, 0, 0, 0, 0, 0, 0, 0}, Address({0xfe80, 0, 0, 0, 0, 0, 0, 1}),
                    Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 5}), {1, 0, 0, 0}})),
         "ICMPv6  Type: 137",
         {"Type           : 137  (redirect)", "Code           : 0", "Checksum       : 0000h", "Target         : fe80::1",
          "Destination    : 2001:db8::5", "Option         : type 1  length 0 (invalid, list ends)"}},
        {"port unreachable", Icmp6({1, 4, 0, 0, 0, 0, 0, 0, 0x60, 0, 0, 0, 0, 0, 0, 0}), "ICMPv6  Type: 1",
         {"Type           : 1  (destination unreachable)", "Code           : 4  (port unreachable)",
          "Checksum       : 0000h", "Invoking packet: 8 bytes"}},
        {"packet too big", Icmp6({2, 0, 0, 0, 0, 0, 5, 0x14}), "ICMPv6  Type: 2",
         {"Type           : 2  (packet too big)", "Code           : 0", "Checksum       : 0000h",
          "MTU            : 1300"}},
        {"time exceeded in reassembly", Icmp6({3, 1, 0, 0, 0, 0, 0, 0}), "ICMPv6  Type: 3",
         {"Type           : 3  (time exceeded)", "Code           : 1  (fragment reassembly time exceeded)",
          "Checksum       : 0000h"}},
        {"parameter problem", Icmp6({4, 1, 0, 0, 0, 0, 0, 40}), "ICMPv6  Type: 4",
         {"Type           : 4  (parameter problem)", "Code           : 1  (unrecognized next header type encountered)",
          "Checksum       : 0000h", "Pointer        : 40"}},
        {"an echo request", Icmp6({128, 0, 0xAB, 0xCD, 0x12, 0x34, 0, 7, 'p', 'i', 'n', 'g'}), "ICMPv6  Type: 128",
         {"Type           : 128  (echo request)", "Code           : 0", "Checksum       : ABCDh",
          "Identifier     : 1234h", "Sequence       : 7", "Data           : 4 bytes"}},
        {"an unknown type", Icmp6({200, 3, 0, 0}), "ICMPv6  Type: 200",
         {"Type           : 200  (unknown type)", "Code           : 3", "Checksum       : 0000h"}},
        {"a tag", Ethernet(0x8100, Tag(6, 1, 0x123, 0x86DD, Ipv6(59, {}))), "802.1Q",
         {"Priority       : 6", "DEI            : 1", "VLAN ID        : 291", "Type           : 86DDh",
          "IPv6  src: fe80::1  dest: fe80::2  prot: 59"}},
    };
    for (const DetailCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetailsOf(c.frame, c.layer), c.lines);
        qmx::testing::DecodeEveryPrefix(Chain(), c.frame);
    }
}

// A response with a record of every type shown, names compressed against
// the question's name at offset 12.
Bytes FullResponse() {
    Writer m = DnsHeader(0xBEEF, 0x8180, 1, 7, 1, 2);
    m.name("example.com").u16(1).u16(1);
    m.pointer(12).u16(1).u16(1).u32(300).u16(4).raw({10, 0, 0, 1});
    m.pointer(12).u16(28).u16(1).u32(300).u16(16).raw(Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}));
    m.u8(3).text("www").pointer(12).u16(5).u16(1).u32(60).u16(2).pointer(12);
    m.pointer(12).u16(15).u16(1).u32(3600).u16(9).u16(10).u8(4).text("mail").pointer(12);
    m.pointer(12).u16(16).u16(1).u32(10).u16(16).u8(6).text("v=spf1").u8(8).text("hello \"x");
    m.u8(4).text("_sip").u8(4).text("_tcp").pointer(12).u16(33).u16(1).u32(20).u16(12).u16(1).u16(2).u16(5060).u8(3)
        .text("sip").pointer(12);
    m.pointer(12).u16(99).u16(1).u32(5).u16(3).raw({1, 2, 3});
    m.pointer(12).u16(6).u16(1).u32(3600).u16(39).u8(3).text("ns1").pointer(12).u8(10).text("hostmaster").pointer(12)
        .u32(2027010301).u32(7200).u32(900).u32(1209600).u32(300);
    m.pointer(12).u16(2).u16(1).u32(3600).u16(6).u8(3).text("ns1").pointer(12);
    m.u8(0).u16(41).u16(1232).u32(0x8000).u16(0);
    return m.bytes;
}

const std::vector<std::string> kHeaderLines = {
    "Transaction ID : 0001h",
    "Flags          : 0100h  QR: 0  Opcode: 0  AA: 0  TC: 0  RD: 1  RA: 0  AD: 0  CD: 0  Rcode: 0",
    "Questions      : 1", "Answer RRs     : 0", "Authority RRs  : 0", "Additional RRs : 0"};

// A query with id 1 and one question whose name is given as bytes.
Bytes QueryNamed(const Bytes &name, unsigned answers = 0) {
    return DnsHeader(1, 0x0100, 1, answers, 0, 0).raw(name).u16(1).u16(1).bytes;
}

std::vector<std::string> HeaderThen(std::vector<std::string> lines, unsigned answers = 0) {
    std::vector<std::string> all = kHeaderLines;
    if (answers != 0) all[3] = "Answer RRs     : " + std::to_string(answers);
    all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

TEST(LanFrames, DnsLines) {
    Bytes longName;
    for (int i = 0; i < 130; ++i) longName.insert(longName.end(), {1, 'a'});
    longName.push_back(0);
    const Bytes mdns = DnsHeader(0, 0x8400, 0, 1, 0, 0).name("host.local").u16(1).u16(0x8001).u32(120).u16(4)
                           .raw({10, 0, 0, 9}).bytes;
    DetailCase cases[] = {
        {"every record type", V6(kUdp, Udp(53, 40000, FullResponse())),
         "DNS  reply  id: BEEFh  A example.com  rcode: 0  answers: 7",
         {"Transaction ID : BEEFh",
          "Flags          : 8180h  QR: 1  Opcode: 0  AA: 0  TC: 0  RD: 1  RA: 1  AD: 0  CD: 0  Rcode: 0",
          "Questions      : 1", "Answer RRs     : 7", "Authority RRs  : 1", "Additional RRs : 2",
          "Question       : example.com  type: A  class: IN",
          "Answer         : example.com  type: A  class: IN  TTL: 300  address: 010.000.000.001",
          "Answer         : example.com  type: AAAA  class: IN  TTL: 300  address: 2001:db8::1",
          "Answer         : www.example.com  type: CNAME  class: IN  TTL: 60  cname: example.com",
          "Answer         : example.com  type: MX  class: IN  TTL: 3600  preference: 10  exchange: mail.example.com",
          "Answer         : example.com  type: TXT  class: IN  TTL: 10  text: \"v=spf1\" \"hello \\034x\"",
          "Answer         : _sip._tcp.example.com  type: SRV  class: IN  TTL: 20  priority: 1  weight: 2  port: 5060  "
          "target: sip.example.com",
          "Answer         : example.com  type: 99  class: IN  TTL: 5  length: 3",
          "Authority      : example.com  type: SOA  class: IN  TTL: 3600  mname: ns1.example.com  rname: "
          "hostmaster.example.com  serial: 2027010301  refresh: 7200  retry: 900  expire: 1209600  minimum: 300",
          "Additional     : example.com  type: NS  class: IN  TTL: 3600  ns: ns1.example.com",
          "Additional     : <Root>  type: OPT  UDP payload: 1232  ext rcode: 0  version: 0  DO: 1  data: 0 bytes"}},
        {"a pointer to itself", V6(kUdp, Udp(40000, 53, QueryNamed({0xC0, 12}))), "DNS  query  id: 0001h",
         HeaderThen({"Question       : compression pointer loop"})},
        {"two pointers that point at each other", V6(kUdp, Udp(40000, 53, QueryNamed({1, 'b', 0xC0, 16, 0xC0, 12}))),
         "DNS  query  id: 0001h", HeaderThen({"Question       : compression pointer loop"})},
        {"a pointer past the end", V6(kUdp, Udp(40000, 53, QueryNamed({0xC0, 0xFF}))), "DNS  query  id: 0001h",
         HeaderThen({"Question       : compression pointer past the end of the message"})},
        {"a label past the end", V6(kUdp, Udp(40000, 53, DnsHeader(1, 0x0100, 1, 0, 0, 0).raw({50, 'a', 'b'}).bytes)),
         "DNS  query  id: 0001h", HeaderThen({"Question       : name runs past the end of the message"})},
        {"a name longer than 255 bytes", V6(kUdp, Udp(40000, 53, QueryNamed(longName))), "DNS  query  id: 0001h",
         HeaderThen({"Question       : name longer than 255 bytes"})},
        {"an unknown label type", V6(kUdp, Udp(40000, 53, QueryNamed({0x41, 'x', 0}))), "DNS  query  id: 0001h",
         HeaderThen({"Question       : unknown label type"})},
        {"records counted but missing", V6(kUdp, Udp(40000, 53, QueryNamed({1, 'a', 0}, 2))),
         "DNS  query  id: 0001h  A a",
         HeaderThen({"Question       : a  type: A  class: IN", "Answer         : missing: the message ends before it"},
                    2)},
        {"record data past the end",
         V6(kUdp, Udp(40000, 53, Writer{QueryNamed({1, 'a', 0}, 1)}.pointer(12).u16(1).u16(1).u32(1).u16(100).bytes)),
         "DNS  query  id: 0001h  A a",
         HeaderThen({"Question       : a  type: A  class: IN", "Answer         : record runs past the end of the message"},
                    1)},
        {"a name in record data past its data",
         V6(kUdp, Udp(40000, 53, Writer{QueryNamed({1, 'a', 0}, 1)}.pointer(12).u16(5).u16(1).u32(1).u16(1).name("b").bytes)),
         "DNS  query  id: 0001h  A a",
         HeaderThen({"Question       : a  type: A  class: IN",
                     "Answer         : a  type: CNAME  class: IN  TTL: 1  cname: b<name runs past the record's data>"},
                    1)},
        {"multicast DNS with the cache flush bit", V6(kUdp, Udp(5353, 5353, mdns)),
         "MDNS  reply  id: 0000h  rcode: 0  answers: 1",
         {"Transaction ID : 0000h",
          "Flags          : 8400h  QR: 1  Opcode: 0  AA: 1  TC: 0  RD: 0  RA: 0  AD: 0  CD: 0  Rcode: 0",
          "Questions      : 0", "Answer RRs     : 1", "Authority RRs  : 0", "Additional RRs : 0",
          "Answer         : host.local  type: A  class: IN  cache flush  TTL: 120  address: 010.000.000.009"}},
        {"over TCP, a message that continues", TcpDns(Prefixed(kQuery, 200)), "DNS  query",
         {"Length         : 200", "Message continues in the next segment: 33 of 200 bytes here",
          "Transaction ID : 1234h",
          "Flags          : 0100h  QR: 0  Opcode: 0  AA: 0  TC: 0  RD: 1  RA: 0  AD: 0  CD: 0  Rcode: 0",
          "Questions      : 1", "Answer RRs     : 0", "Authority RRs  : 0", "Additional RRs : 0",
          "Question       : www.example.com  type: A  class: IN"}},
    };
    for (const DetailCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetailsOf(c.frame, c.layer), c.lines);
        qmx::testing::DecodeEveryPrefix(Chain(), c.frame);
    }
}

TEST(LanFrames, Registrations) {
    using qmx::testing::ExpectedDeclaration;
    struct Case {
        const char *path;
        std::vector<ExpectedDeclaration> declarations;
    };
    Case cases[] = {
        {QPDVLAN_PATH,
         {{"802.1Q - Virtual LAN Tag", {0x81, 0x00}, "Ethernet", 4, "VLAN", 2},
          {"802.1ad - Service VLAN Tag", {0x88, 0xA8}, "Ethernet", 4, "SVLAN", 2}}},
        {QPDIPV6_PATH,
         {{"IPv6 - Internet Protocol Version 6", {0x86, 0xDD}, "Ethernet", 60, "IPv6", QMX_LEVEL_NETWORK},
          {"IPv6 - Internet Protocol Version 6", {58}, "IP Protocol", 40, "ICMPv6", QMX_LEVEL_NETWORK}}},
        {QPDDNS_PATH,
         {{"DNS - Domain Name System", {0, 53}, "UDP Port", 200, "DNS"},
          {"DNS - Domain Name System", {0, 53}, "TCP Port", 200, "DNSTCP"},
          {"MDNS - Multicast Domain Name System", {0x14, 0xE9}, "UDP Port", 200, "MDNS"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        qmx::testing::PluginInstance plugin(c.path);
        ASSERT_TRUE(plugin.loaded()) << plugin.error();
        qmx::testing::ExpectRegistrations(plugin, c.declarations);
    }
}

} // namespace
