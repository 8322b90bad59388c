// lan_capture_test.cpp - a dual-stack LAN in two network namespaces: ping -6
// with neighbour discovery, tagged and stacked-tagged frames and router
// advertisements sent by hand, dig against dnsmasq over UDP and TCP with
// several record types, rpcinfo and our own client over TCP against
// mapperd; captured with tcpdump, decoded through the shipped chain, and
// every field compared with what tshark reads in the same frames. Needs
// root; skips itself without it or without the tools.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "capture_lab.h"
#include "lan_lab.h"
#include "test_frames.h"

using namespace lan;
using qmx::testing::Row;
using Fields = qmx::testing::TsharkFields;

namespace {

const std::vector<std::string> kFields = {
    "eth.type", "vlan.priority", "vlan.dei", "vlan.id", "vlan.etype", "ieee8021ad.priority", "ieee8021ad.dei",
    "ieee8021ad.id", "ipv6.version", "ipv6.tclass", "ipv6.flow", "ipv6.plen", "ipv6.nxt", "ipv6.hlim", "ipv6.src",
    "ipv6.dst", "ipv6.hopopts.nxt", "ipv6.hopopts.len_oct", "ipv6.dstopts.nxt", "ipv6.dstopts.len_oct",
    "ipv6.fraghdr.nxt", "ipv6.fraghdr.offset", "ipv6.fraghdr.more", "ipv6.fraghdr.ident", "icmpv6.type",
    "icmpv6.code", "icmpv6.checksum", "icmpv6.echo.identifier", "icmpv6.echo.sequence_number",
    "icmpv6.nd.ns.target_address", "icmpv6.nd.na.target_address", "icmpv6.nd.na.flag.r", "icmpv6.nd.na.flag.s",
    "icmpv6.nd.na.flag.o", "icmpv6.opt.type", "icmpv6.opt.linkaddr", "icmpv6.nd.ra.cur_hop_limit",
    "icmpv6.nd.ra.router_lifetime", "icmpv6.nd.ra.reachable_time", "icmpv6.nd.ra.retrans_timer", "icmpv6.opt.prefix",
    "icmpv6.opt.prefix.length", "icmpv6.opt.prefix.valid_lifetime", "icmpv6.opt.prefix.preferred_lifetime",
    "icmpv6.opt.mtu", "icmpv6.nd.ra.flag", "icmpv6.nd.ra.flag.m", "icmpv6.nd.ra.flag.o", "icmpv6.opt.prefix.flag.l",
    "icmpv6.opt.prefix.flag.a", "dns.qry.class", "dns.resp.class", "icmpv6.nd.rd.target_address", "icmpv6.rd.na.destination_address", "udp.srcport",
    "udp.dstport", "udp.length", "udp.checksum", "tcp.srcport", "tcp.dstport", "tcp.flags", "tcp.len", "dns.length",
    "dns.id", "dns.flags", "dns.count.queries", "dns.count.answers", "dns.count.auth_rr", "dns.count.add_rr",
    "dns.qry.name", "dns.qry.type", "dns.resp.name", "dns.resp.type", "dns.resp.ttl", "dns.a", "dns.aaaa",
    "dns.cname", "dns.ptr.domain_name", "dns.mx.preference", "dns.mx.mail_exchange", "dns.txt", "dns.srv.priority",
    "dns.srv.weight", "dns.srv.port", "dns.srv.target", "dns.srv.service", "dns.srv.proto", "dns.srv.name", "icmp.type", "dns.rr.udp_payload_size", "dns.resp.edns0_version",
    "dns.resp.z.do", "rpc.xid", "rpc.msgtyp", "rpc.program", "rpc.procedure", "rpc.lastfrag", "rpc.fraglen"};

unsigned Number(const std::string &text) { return static_cast<unsigned>(std::stoul(text, nullptr, 0)); }

std::string Format(const char *format, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string Upper(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string PaddedIp(const std::string &dotted) {
    unsigned a, b, c, d;
    return std::sscanf(dotted.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4
               ? Format("%03u.%03u.%03u.%03u", a, b, c, d)
               : dotted;
}

// The values tshark gave for one frame.
struct Frame {
    const Fields &f;
    bool has(const std::string &field) const { return f.count(field) != 0 && !f.at(field).empty(); }
    const std::string &at(const std::string &field, size_t i = 0) const { return f.at(field).at(i); }
    size_t count(const std::string &field) const { return has(field) ? f.at(field).size() : 0; }
    unsigned n(const std::string &field, size_t i = 0) const { return Number(at(field, i)); }
};

const char *TypeName(unsigned type) {
    switch (type) {
    case 1: return "A";
    case 2: return "NS";
    case 5: return "CNAME";
    case 6: return "SOA";
    case 12: return "PTR";
    case 15: return "MX";
    case 16: return "TXT";
    case 28: return "AAAA";
    case 33: return "SRV";
    case 41: return "OPT";
    }
    return nullptr;
}

std::string TypeText(unsigned type) { return TypeName(type) ? TypeName(type) : std::to_string(type); }

std::string ClassText(unsigned recordClass) { return recordClass == 1 ? "IN" : std::to_string(recordClass); }

// The DNS lines every field of the message gives.
void DnsLines(const Frame &t, std::vector<std::string> &want) {
    if (t.has("dns.length")) want.push_back(Format("Length         : %u", t.n("dns.length")));
    want.push_back(Format("Transaction ID : %04Xh", t.n("dns.id")));
    unsigned f = t.n("dns.flags");
    want.push_back(Format("Flags          : %04Xh  QR: %u  Opcode: %u  AA: %u  TC: %u  RD: %u  RA: %u  AD: %u  CD: %u  "
                          "Rcode: %u",
                          f, f >> 15, (f >> 11) & 15, (f >> 10) & 1, (f >> 9) & 1, (f >> 8) & 1, (f >> 7) & 1,
                          (f >> 5) & 1, (f >> 4) & 1, f & 15));
    want.push_back(Format("Questions      : %u", t.n("dns.count.queries")));
    want.push_back(Format("Answer RRs     : %u", t.n("dns.count.answers")));
    want.push_back(Format("Authority RRs  : %u", t.n("dns.count.auth_rr")));
    want.push_back(Format("Additional RRs : %u", t.n("dns.count.add_rr")));
    for (size_t i = 0; i < t.count("dns.qry.name"); ++i)
        want.push_back(Format("Question       : %s  type: %s  class: %s", t.at("dns.qry.name", i).c_str(),
                              TypeText(t.n("dns.qry.type", i)).c_str(), ClassText(t.n("dns.qry.class", i)).c_str()));
    std::map<std::string, size_t> next; // per data field, the next value
    auto take = [&](const std::string &field) { return t.at(field, next[field]++); };
    size_t ttl = 0, opts = 0;
    const unsigned answers = t.n("dns.count.answers"), authority = t.n("dns.count.auth_rr");
    size_t names = 0;
    for (size_t i = 0; i < t.count("dns.resp.type"); ++i) {
        const char *section = i < answers ? "Answer         : "
                              : i < answers + authority ? "Authority      : "
                                                        : "Additional     : ";
        unsigned type = t.n("dns.resp.type", i);
        // tshark names a service record by its three parts instead.
        const std::string name = type == 33 ? take("dns.srv.service") + "." + take("dns.srv.proto") + "." +
                                                  take("dns.srv.name")
                                            : t.at("dns.resp.name", names++);
        std::string line = section + name + "  type: " + TypeText(type);
        if (type == 41) {
            ++opts; // tshark gives an OPT record no class
            line += Format("  UDP payload: %u  ext rcode: 0  version: %u  DO: %u", t.n("dns.rr.udp_payload_size"),
                           t.n("dns.resp.edns0_version"), t.n("dns.resp.z.do"));
            want.push_back(line); // the data length is checked as a prefix below
            continue;
        }
        line += "  class: " + ClassText(t.n("dns.resp.class", i - opts)) + Format("  TTL: %u  ", t.n("dns.resp.ttl", ttl++));
        switch (type) {
        case 1: line += "address: " + PaddedIp(take("dns.a")); break;
        case 28: line += "address: " + take("dns.aaaa"); break;
        case 5: line += "cname: " + take("dns.cname"); break;
        case 12: line += "ptr: " + take("dns.ptr.domain_name"); break;
        case 15:
            line += "preference: " + take("dns.mx.preference");
            line += "  exchange: " + take("dns.mx.mail_exchange");
            break;
        case 16: {
            line += "text:";
            // tshark gives each string of the record as one value.
            for (size_t k = next["dns.txt"]; k < t.count("dns.txt"); ++k) line += " \"" + take("dns.txt") + "\"";
            break;
        }
        case 33:
            line += "priority: " + take("dns.srv.priority") + "  weight: " + take("dns.srv.weight") +
                    "  port: " + take("dns.srv.port") + "  target: " + take("dns.srv.target");
            break;
        }
        want.push_back(line);
    }
}

void Icmpv6Lines(const Frame &t, std::vector<std::string> &want) {
    want.push_back(Format("ICMPv6  Type: %u  Code: %u  Checksum: %04X", t.n("icmpv6.type"), t.n("icmpv6.code"),
                          t.n("icmpv6.checksum")));
    if (t.has("icmpv6.echo.identifier")) {
        want.push_back(Format("Identifier     : %04Xh", t.n("icmpv6.echo.identifier")));
        want.push_back(Format("Sequence       : %u", t.n("icmpv6.echo.sequence_number")));
    }
    for (const char *target : {"icmpv6.nd.ns.target_address", "icmpv6.nd.na.target_address", "icmpv6.nd.rd.target_address"})
        if (t.has(target)) want.push_back("Target         : " + t.at(target));
    if (t.has("icmpv6.rd.na.destination_address"))
        want.push_back("Destination    : " + t.at("icmpv6.rd.na.destination_address"));
    if (t.has("icmpv6.nd.na.flag.r"))
        want.push_back(Format("Flags          : R: %u  S: %u  O: %u", t.n("icmpv6.nd.na.flag.r"),
                              t.n("icmpv6.nd.na.flag.s"), t.n("icmpv6.nd.na.flag.o")));
    if (t.has("icmpv6.nd.ra.cur_hop_limit")) {
        want.push_back(Format("Cur hop limit  : %u", t.n("icmpv6.nd.ra.cur_hop_limit")));
        want.push_back(Format("Flags          : %02Xh  M: %u  O: %u", t.n("icmpv6.nd.ra.flag"),
                              t.n("icmpv6.nd.ra.flag.m"), t.n("icmpv6.nd.ra.flag.o")));
        want.push_back(Format("Router lifetime: %u", t.n("icmpv6.nd.ra.router_lifetime")));
        want.push_back(Format("Reachable time : %u", t.n("icmpv6.nd.ra.reachable_time")));
        want.push_back(Format("Retrans timer  : %u", t.n("icmpv6.nd.ra.retrans_timer")));
    }
    size_t link = 0;
    for (size_t i = 0; i < t.count("icmpv6.opt.type"); ++i) {
        unsigned type = t.n("icmpv6.opt.type", i);
        if (type == 1 || type == 2)
            want.push_back(std::string(type == 1 ? "Source" : "Target") +
                           " link address: " + Upper(t.at("icmpv6.opt.linkaddr", link++)));
    }
    for (size_t i = 0; i < t.count("icmpv6.opt.prefix"); ++i)
        want.push_back(Format("Prefix         : %s/%u  L: %u  A: %u  valid: %u  preferred: %u",
                              t.at("icmpv6.opt.prefix", i).c_str(), t.n("icmpv6.opt.prefix.length", i),
                              t.n("icmpv6.opt.prefix.flag.l", i), t.n("icmpv6.opt.prefix.flag.a", i),
                              t.n("icmpv6.opt.prefix.valid_lifetime", i),
                              t.n("icmpv6.opt.prefix.preferred_lifetime", i)));
    for (size_t i = 0; i < t.count("icmpv6.opt.mtu"); ++i)
        want.push_back(Format("MTU            : %u", t.n("icmpv6.opt.mtu", i)));
}

// Every line the decoders must show for the frame, built from tshark's
// values; each must begin one of the frame's rows.
std::vector<std::string> Expected(const Frame &t) {
    std::vector<std::string> want;
    for (size_t i = 0; i < t.count("ieee8021ad.id"); ++i) {
        want.push_back(Format("802.1ad  id: %u  priority: %u  DEI: %u", t.n("ieee8021ad.id", i),
                              t.n("ieee8021ad.priority", i), t.n("ieee8021ad.dei", i)));
    }
    for (size_t i = 0; i < t.count("vlan.id"); ++i) {
        want.push_back(Format("802.1Q  id: %u  priority: %u  DEI: %u  type: %04X", t.n("vlan.id", i),
                              t.n("vlan.priority", i), t.n("vlan.dei", i), t.n("vlan.etype", i)));
        want.push_back(Format("Priority       : %u", t.n("vlan.priority", i)));
        want.push_back(Format("DEI            : %u", t.n("vlan.dei", i)));
        want.push_back(Format("VLAN ID        : %u", t.n("vlan.id", i)));
        want.push_back(Format("Type           : %04Xh", t.n("vlan.etype", i)));
    }
    if (t.has("ipv6.src")) {
        // The first header only: an ICMPv6 error quotes another.
        want.push_back(Format("Version        : %u", t.n("ipv6.version")));
        want.push_back(Format("Traffic class  : %02Xh", t.n("ipv6.tclass")));
        want.push_back(Format("Flow label     : %05Xh", t.n("ipv6.flow")));
        want.push_back(Format("Payload length : %u", t.n("ipv6.plen")));
        want.push_back(Format("Next header    : %-2u", t.n("ipv6.nxt")));
        want.push_back(Format("Hop limit      : %u", t.n("ipv6.hlim")));
        want.push_back("Source IP      : " + t.at("ipv6.src"));
        want.push_back("Dest IP        : " + t.at("ipv6.dst"));
        want.push_back("IPv6  src: " + t.at("ipv6.src") + "  dest: " + t.at("ipv6.dst"));
        if (t.has("ipv6.hopopts.nxt"))
            want.push_back(Format("Hop-by-hop     : next header %u  length %u", t.n("ipv6.hopopts.nxt"),
                                  t.n("ipv6.hopopts.len_oct")));
        if (t.has("ipv6.dstopts.nxt"))
            want.push_back(Format("Dest options   : next header %u  length %u", t.n("ipv6.dstopts.nxt"),
                                  t.n("ipv6.dstopts.len_oct")));
        if (t.has("ipv6.fraghdr.nxt"))
            want.push_back(Format("Fragment       : next header %u  offset %u  more %u  id %08Xh",
                                  t.n("ipv6.fraghdr.nxt"), t.n("ipv6.fraghdr.offset"), t.n("ipv6.fraghdr.more"),
                                  t.n("ipv6.fraghdr.ident")));
    }
    if (t.has("icmpv6.type")) Icmpv6Lines(t, want);
    // An ICMP error quotes the datagram it answers; tshark shows the quoted
    // transport header, which ends our chain as data.
    if (t.has("icmp.type") || (t.has("icmpv6.type") && t.n("icmpv6.type") < 128)) return want;
    if (t.has("udp.srcport"))
        want.push_back(Format("UDP  src port: %u  dest port: %u  len: %u  checksum: %04Xh", t.n("udp.srcport"),
                              t.n("udp.dstport"), t.n("udp.length"), t.n("udp.checksum")));
    if (t.has("tcp.srcport")) {
        unsigned flags = t.n("tcp.flags");
        std::string letters;
        for (auto [bit, letter] : {std::pair{0x20u, 'U'}, {0x10u, 'A'}, {0x08u, 'P'}, {0x04u, 'R'}, {0x02u, 'S'},
                                   {0x01u, 'F'}})
            letters += (flags & bit) ? letter : '-';
        want.push_back(Format("TCP  src port: %u  dest port: %u  flags: %s", t.n("tcp.srcport"), t.n("tcp.dstport"),
                              letters.c_str()));
    }
    if (t.has("dns.id")) DnsLines(t, want);
    for (size_t i = 0; i < t.count("rpc.xid"); ++i) {
        bool call = t.n("rpc.msgtyp", i) == 0;
        want.push_back(Format(call ? "Transaction Id : %ul" : "Transaction Id: %ul", t.n("rpc.xid", i)));
        if (i < t.count("rpc.procedure"))
            want.push_back(Format(call ? "RPC: Call  Prog: %u  Procedure: %u" : "RPC: Reply Program: %u Proc: %u",
                                  t.n("rpc.program", i), t.n("rpc.procedure", i)));
        if (i < t.count("rpc.fraglen"))
            want.push_back(Format("Record Mark : %08Xh  last fragment: %u  length: %u",
                                  (t.n("rpc.lastfrag", i) << 31) | t.n("rpc.fraglen", i), t.n("rpc.lastfrag", i),
                                  t.n("rpc.fraglen", i)));
    }
    return want;
}

// Hand-made frames the kernel does not send here: tags, stacked tags, a
// router advertisement and a redirect, and an IPv6 header chain with
// destination options and a first and a later fragment.
std::vector<Bytes> HandMadeFrames() {
    const Bytes udp = Udp(4000, 9, Writer().text("tagged").bytes);
    const Bytes v6 = Ipv6(kUdp, udp);
    Bytes v4 = Writer()
                   .raw({0x45, 0, 0, 34, 0, 1, 0x40, 0, 64, kUdp, 0, 0, 10, 78, 0, 2, 10, 78, 0, 1})
                   .raw(Udp(4000, 9, Writer().text("qinq").bytes))
                   .bytes;
    const Bytes ra = Writer()
                         .raw({134, 0, 0, 0, 64, 0xC0})
                         .u16(1800)
                         .u32(30000)
                         .u32(1000)
                         .raw({1, 1, 2, 0, 0, 0, 0, 1})
                         .raw({3, 4, 64, 0xC0})
                         .u32(86400)
                         .u32(14400)
                         .u32(0)
                         .raw(Address({0xfd00, 0, 0, 0, 0, 0, 0, 0}))
                         .raw({5, 1, 0, 0})
                         .u32(1500)
                         .bytes;
    const Bytes redirect = Writer()
                               .raw({137, 0, 0, 0, 0, 0, 0, 0})
                               .raw(Address({0xfe80, 0, 0, 0, 0, 0, 0, 1}))
                               .raw(Address({0xfd00, 0, 0, 0, 0, 0, 0, 9}))
                               .raw({2, 1, 2, 0, 0, 0, 0, 1})
                               .bytes;
    Bytes first = Extension(44, 0, {1, 4});
    Bytes fragment = Fragment(kUdp, 0, true, 0x1234);
    first.insert(first.end(), fragment.begin(), fragment.end());
    first.insert(first.end(), udp.begin(), udp.end());
    Bytes later = Fragment(kUdp, 2, false, 0x1234);
    later.insert(later.end(), udp.begin(), udp.end());
    return {
        Ethernet(0x8100, Tag(3, 0, 10, 0x86DD, v6)),
        Ethernet(0x88A8, Tag(1, 1, 20, 0x8100, Tag(4, 0, 30, 0x0800, v4))),
        Ethernet(0x86DD, Ipv6(58, ra)),
        Ethernet(0x86DD, Ipv6(58, redirect)),
        Ethernet(0x86DD, Ipv6(60, first)),
        Ethernet(0x86DD, Ipv6(44, later)),
    };
}

constexpr const char *kMarker = "zephrane-lan-capture-end";

bool WaitForMarker(const std::string &path, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::ifstream in(path, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find(kMarker) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

TEST(LanCapture, DualStackTrafficDecodesAsTsharkReadsIt) {
    const std::string why = qmx::testing::LabUnavailable(
        {"ip", "ethtool", "tcpdump", "tshark", "ping", "dig", "dnsmasq", "rpcinfo"});
    if (!why.empty()) GTEST_SKIP() << why;
    using zephrane::testing::RunCommand;
    const zephrane::testing::ChildOptions quiet = qmx::testing::LabOptions();
    qmx::testing::NamespacePair pair("lan");
    ASSERT_TRUE(pair.error().empty()) << pair.error();
    for (const auto &[side, link] : {std::pair{pair.server(), "vsrv"}, std::pair{pair.client(), "vcli"}}) {
        // The pair comes with IPv6 off; tags must stay in the frames.
        ASSERT_EQ(RunCommand({"ip", "netns", "exec", side, "sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=0"}, quiet),
                  0);
        RunCommand({"ip", "netns", "exec", side, "ethtool", "-K", link, "rxvlan", "off", "txvlan", "off"}, quiet);
    }
    ASSERT_TRUE(pair.AddServerAddress("10.78.0.1/24"));
    ASSERT_TRUE(pair.AddClientAddress("10.78.0.2/24"));
    ASSERT_EQ(RunCommand(pair.InServer({"ip", "addr", "add", "fd00::1/64", "dev", "vsrv", "nodad"}), quiet), 0);
    ASSERT_EQ(RunCommand(pair.InClient({"ip", "addr", "add", "fd00::2/64", "dev", "vcli", "nodad"}), quiet), 0);

    zephrane::testing::TempDir dir;
    const std::string capture = dir.file("lan.pcap");
    zephrane::testing::ChildProcess tcpdump;
    tcpdump.Start(pair.InServer({"tcpdump", "-i", "vsrv", "-n", "-U", "-s", "0", "-w", capture}),
                  qmx::testing::LabOptions(dir.file("tcpdump.log")));
    ASSERT_TRUE(qmx::testing::WaitForText(dir.file("tcpdump.log"), "listening on", std::chrono::seconds(10)));

    // The port mapper under test, with its own runtime folder and registry
    // and no idle shutdown.
    const std::string runtime = dir.file("run");
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string registry = "ZEPHRANE_REGISTRY=" + dir.file("registry.db");
    ASSERT_EQ(RunCommand({"env", registry, ZREG_PATH, "set",
                          "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\DLLS\\Rpc32\\Mapperd", "ShutDown", "--dword", "0"},
                         quiet),
              0);
    zephrane::testing::ChildProcess mapperd;
    ASSERT_TRUE(mapperd.Start(pair.InServer({"env", "XDG_RUNTIME_DIR=" + runtime, registry, MAPPERD_PATH}),
                              qmx::testing::LabOptions(dir.file("mapperd.log"))));
    zephrane::testing::ChildProcess dnsmasq;
    ASSERT_TRUE(dnsmasq.Start(
        pair.InServer({"dnsmasq", "-k", "--conf-file=/dev/null", "--port=53", "--listen-address=fd00::1",
                       "--listen-address=10.78.0.1", "--bind-interfaces", "--no-resolv", "--no-hosts",
                       "--pid-file=" + dir.file("dnsmasq.pid"), "--host-record=www.zq.test,10.78.0.50,fd00::50",
                       "--cname=alias.zq.test,www.zq.test", "--mx-host=zq.test,mail.zq.test,10",
                       "--txt-record=zq.test,hello world,second", "--srv-host=_sip._tcp.zq.test,sip.zq.test,5060,1,2",
                       "--ptr-record=50.0.78.10.in-addr.arpa,www.zq.test"}),
        qmx::testing::LabOptions(dir.file("dnsmasq.log"))));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(runtime + "/zephrane/pmapstarted") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(runtime + "/zephrane/pmapstarted")) << "mapperd did not start";

    EXPECT_EQ(RunCommand(pair.InClient({"ping", "-6", "-c", "2", "-W", "2", "fd00::1"}), quiet), 0);
    ASSERT_TRUE(SendFrames(pair.client(), "vcli", HandMadeFrames()));
    for (std::vector<std::string> query : {std::vector<std::string>{"www.zq.test", "AAAA"}, {"www.zq.test", "A"},
                                           {"alias.zq.test", "A"}, {"zq.test", "MX"}, {"zq.test", "TXT"},
                                           {"_sip._tcp.zq.test", "SRV"}, {"-x", "10.78.0.50"}}) {
        std::vector<std::string> dig = {"dig", "@fd00::1", "+time=2", "+tries=1"};
        dig.insert(dig.end(), query.begin(), query.end());
        EXPECT_EQ(RunCommand(pair.InClient(dig), quiet), 0);
    }
    EXPECT_EQ(RunCommand(pair.InClient({"dig", "@10.78.0.1", "+tcp", "+time=2", "+tries=1", "alias.zq.test"}), quiet), 0);
    EXPECT_EQ(RunCommand(pair.InClient({"dig", "@fd00::1", "+tcp", "+time=2", "+tries=1", "zq.test", "TXT"}), quiet), 0);
    EXPECT_EQ(RunCommand(pair.InClient({"rpcinfo", "-T", "tcp", "10.78.0.1", "100000", "2"}), quiet), 0);
    EXPECT_EQ(RunCommand(pair.InClient({"rpcinfo", "-p", "10.78.0.1"}), quiet), 0);
    EXPECT_EQ(RpcOverTcp(pair.client(), "10.78.0.1"), "");
    RunCommand(pair.InClient({"bash", "-c", "printf " + std::string(kMarker) + " > /dev/udp/10.78.0.1/9"}), quiet);
    ASSERT_TRUE(WaitForMarker(capture, std::chrono::seconds(10)));
    tcpdump.Stop(SIGINT);

    std::string error;
    const std::vector<qmx::testing::CapturedFrame> frames = qmx::testing::ReadCapturedFrames(capture, error);
    ASSERT_TRUE(error.empty()) << error;
    // Each segment on its own, as the decoders see it: no reassembly.
    const std::vector<Fields> fields =
        qmx::testing::ReadTsharkFields(capture, kFields, {"-o", "tcp.desegment_tcp_streams:FALSE", "-o", "rpc.desegment_rpc_over_tcp:FALSE",
                                            "-o", "dns.desegment_dns_messages:FALSE", "-o", "ipv6.defragment:FALSE"},
                         dir.file("fields.txt"));
    ASSERT_EQ(fields.size(), frames.size());

    qmx::testing::DecoderChain chain(
        {"qpdetnt", "qpdarp", "qpdip", "qpdipv6", "qpdvlan", "qpdtcp", "qpdudp", "qpddns", "qpdrpc"});
    std::map<std::string, int> seen;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        std::vector<Row> rows = chain.Decode(frames[i].bytes);
        std::set<std::string> texts;
        for (const Row &row : rows) {
            texts.insert(row.text);
            // Our client's GETPORT call went out in two segments.
            for (const char *part : {"Record continues in the next segment", "RPC: Record continued  "})
                if (row.text.rfind(part, 0) == 0) seen[part]++;
        }
        auto shown = [&](const std::string &line) {
            auto at = texts.lower_bound(line);
            return at != texts.end() && at->compare(0, line.size(), line) == 0;
        };
        for (const std::string &line : Expected(Frame{fields[i]})) {
            EXPECT_TRUE(shown(line)) << "missing: " << line;
            seen[line.substr(0, line.find(' '))]++;
        }
    }
    // The capture holds every kind of layer the test set out to make.
    EXPECT_EQ(seen["Record continues in the next segment"], 1);
    EXPECT_EQ(seen["RPC: Record continued  "], 1);
    for (const char *kind : {"802.1Q", "802.1ad", "IPv6", "ICMPv6", "Hop-by-hop", "Dest", "Fragment", "Target",
                             "Prefix", "Transaction", "Record"})
        EXPECT_GE(seen[kind], 1) << kind;
}
