// make_fuzz_seeds.cpp - writes the seed corpus of the fuzz targets from real
// bytes: the frames and files of samples/, the build's decoders.reg, RPC
// messages as the runtime and the decoder tests encode them, control
// requests in the service's framing and rings laid out by the service's
// writer. Run from the build: make_fuzz_seeds SOURCE_DIR BUILD_DIR CORPUS_DIR.
// Files found by fuzzing (named crash-*, regression-*) are kept; the seeds
// are overwritten.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture_file.h"
#include "fuzz_support.h"
#include "kvrpc.h"
#include "pcap_file.h"
#include "record_marking.h"
#include "ring_reader.h"
#include "ring_writer.h"
#include "sniffer_protocol.h"
#include "test_frames.h"
#include "xdr_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using qpdrpc_test::Xdr;
using zephrane::fuzz::JoinParts;

fs::path g_corpus;

Bytes ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string &kind, const std::string &name, const Bytes &bytes) {
    fs::create_directories(g_corpus / kind);
    std::ofstream out(g_corpus / kind / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// ---- Capture files, walked record by record ---------------------------------

struct Record {
    size_t at;
    size_t size; // with its header
};

// The records of a pcap file (native order) or a capture file.
std::vector<Record> Records(const Bytes &file, size_t headerSize, size_t recordHeader, size_t lengthAt) {
    std::vector<Record> records;
    for (size_t at = headerSize; at + recordHeader <= file.size();) {
        size_t size = recordHeader + qmx::LoadLe32(file.data() + at + lengthAt);
        if (at + size > file.size()) break;
        records.push_back({at, size});
        at += size;
    }
    return records;
}

Bytes Prefix(const Bytes &file, size_t headerSize, const std::vector<Record> &records, size_t count) {
    size_t end = count == 0 ? headerSize : records[count - 1].at + records[count - 1].size;
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(end));
}

void Swap32(Bytes &b, size_t at) { std::reverse(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4)); }
void Swap16(Bytes &b, size_t at) { std::swap(b[at], b[at + 1]); }

void CaptureSeeds(const fs::path &samples) {
    const Bytes qmxFile = ReadFile(samples / "demo.qmx");
    const Bytes pcapFile = ReadFile(samples / "demo.pcap");
    const auto qmxRecords = Records(qmxFile, qmx::kCaptureHeaderSize, qmx::kRecordHeaderSize, 8);
    const auto pcapRecords = Records(pcapFile, sizeof(qmx::PcapFileHeader), sizeof(qmx::PcapRecordHeader), 8);

    Write("capture", "demo-qmx-6-frames", Prefix(qmxFile, qmx::kCaptureHeaderSize, qmxRecords, 6));
    Write("capture", "demo-qmx-header-only", Prefix(qmxFile, qmx::kCaptureHeaderSize, qmxRecords, 0));
    Bytes cut = Prefix(qmxFile, qmx::kCaptureHeaderSize, qmxRecords, 3);
    cut.resize(cut.size() - 7);
    Write("capture", "demo-qmx-last-record-cut", cut);
    Bytes bare = Prefix(qmxFile, qmx::kCaptureHeaderSize, qmxRecords, 3);
    bare.erase(bare.begin(), bare.begin() + qmx::kCaptureHeaderSize);
    Write("capture", "demo-bare-records", bare);

    Bytes pcap = Prefix(pcapFile, sizeof(qmx::PcapFileHeader), pcapRecords, 6);
    Write("capture", "demo-pcap-6-frames", pcap);
    // The same frames in the other byte order, and with nanosecond times.
    Bytes swapped = Prefix(pcapFile, sizeof(qmx::PcapFileHeader), pcapRecords, 3);
    Bytes nano = swapped;
    Swap32(swapped, 0);
    Swap16(swapped, 4);
    Swap16(swapped, 6);
    for (size_t at : {8u, 12u, 16u, 20u}) Swap32(swapped, at);
    qmx::StoreLe32(nano.data(), qmx::kPcapMagicNano);
    for (size_t i = 0; i < 3; ++i) {
        size_t at = pcapRecords[i].at;
        for (size_t field = 0; field < 16; field += 4) Swap32(swapped, at + field);
        qmx::StoreLe32(nano.data() + at + 4, qmx::LoadLe32(nano.data() + at + 4) * 1000);
    }
    Write("capture", "demo-pcap-swapped", swapped);
    Write("capture", "demo-pcap-nanoseconds", nano);
}

std::vector<Bytes> PcapFrames(const fs::path &samples) {
    const Bytes pcapFile = ReadFile(samples / "demo.pcap");
    std::vector<Bytes> frames;
    for (const Record &r : Records(pcapFile, sizeof(qmx::PcapFileHeader), sizeof(qmx::PcapRecordHeader), 8)) {
        auto from = pcapFile.begin() + static_cast<std::ptrdiff_t>(r.at + sizeof(qmx::PcapRecordHeader));
        frames.emplace_back(from, pcapFile.begin() + static_cast<std::ptrdiff_t>(r.at + r.size));
    }
    return frames;
}

// ---- Frames ------------------------------------------------------------------

constexpr uint16_t kClientPort = 1023;

// An RPC call and its reply over UDP, as two parts of one input.
Bytes UdpExchange(uint16_t serverPort, const Xdr &call, const Xdr &reply) {
    return JoinParts({qmx::testing::UdpFrame(kClientPort, serverPort, call.bytes()),
                      qmx::testing::UdpFrame(serverPort, kClientPort, reply.bytes())});
}

Bytes RecordMarked(const Bytes &message, size_t fragmentSize = 1 << 20) {
    Bytes out;
    kvrpc::detail::AppendRecordFragments(out, message, fragmentSize, true);
    return out;
}

void FrameSeeds(const fs::path &samples) {
    const std::vector<Bytes> frames = PcapFrames(samples);
    for (size_t i = 0; i < frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "demo-frame-%02zu", i + 1);
        Write("frame", name, frames[i]);
    }
    using qpdrpc_test::AcceptedReply;
    using qpdrpc_test::CallHeader;
    Write("frame", "rpc-pmap-getport",
          UdpExchange(111, CallHeader(0x51, 100000, 2, 3).u32(100003).u32(2).u32(17).u32(0),
                      AcceptedReply(0x51).u32(2049)));
    Write("frame", "rpc-pmap-dump",
          UdpExchange(111, CallHeader(0x52, 100000, 2, 4),
                      AcceptedReply(0x52).u32(1).u32(100000).u32(2).u32(6).u32(111).u32(1).u32(100003).u32(2).u32(17)
                          .u32(2049).u32(0)));
    Write("frame", "rpc-pmap-callit",
          UdpExchange(111, CallHeader(0x53, 100000, 2, 5).u32(100024).u32(1).u32(0).opaque(std::string_view()),
                      AcceptedReply(0x53).u32(1100).opaque(std::string_view())));
    Xdr fattr;
    fattr.u32(1);
    for (int i = 0; i < 16; ++i) fattr.u32(i);
    const std::string handle(32, '\x11');
    Write("frame", "rpc-nfs-getattr",
          UdpExchange(2049, CallHeader(0x54, 100003, 2, 1, qpdrpc_test::AuthUnix(qpdrpc_test::AuthUnixBody(7, "client", 0, 0, {0, 1}))).raw(handle),
                      AcceptedReply(0x54).u32(0).append(fattr)));
    Write("frame", "rpc-nfs-read",
          UdpExchange(2049, CallHeader(0x55, 100003, 2, 6).raw(handle).u32(0).u32(8).u32(8),
                      AcceptedReply(0x55).u32(0).append(fattr).opaque(std::string_view("8 bytes!"))));
    Write("frame", "rpc-mount-mnt",
          UdpExchange(635, CallHeader(0x56, 100005, 1, 1).opaque(std::string_view("/export")),
                      AcceptedReply(0x56).u32(0).raw(handle)));
    Write("frame", "rpc-nlm-lock",
          UdpExchange(4045, CallHeader(0x57, 100021, 3, 2).opaque(std::string_view("ck")).u32(1).u32(1)
                                .opaque(std::string_view("host")).opaque(handle).opaque(std::string_view("oh"))
                                .u32(1).u32(0).u32(10).u32(0).u32(0),
                      AcceptedReply(0x57).opaque(std::string_view("ck")).u32(0)));
    Write("frame", "rpc-nsm-stat",
          UdpExchange(1100, CallHeader(0x58, 100024, 1, 1).opaque(std::string_view("server")),
                      AcceptedReply(0x58).u32(0).u32(3)));
    // The procedures whose replies hold lists or nested records.
    Xdr sattr;
    for (int i = 0; i < 8; ++i) sattr.u32(0xFFFFFFFF);
    struct Exchange {
        const char *name;
        uint32_t program, version, procedure;
        uint16_t port;
        Xdr arguments, results;
    };
    const Exchange exchanges[] = {
        {"rpc-nfs-setattr", 100003, 2, 2, 2049, Xdr().raw(handle).append(sattr), Xdr().u32(0).append(fattr)},
        {"rpc-nfs-lookup", 100003, 2, 4, 2049, Xdr().raw(handle).opaque(std::string_view("file")),
         Xdr().u32(0).raw(handle).append(fattr)},
        {"rpc-nfs-write", 100003, 2, 8, 2049, Xdr().raw(handle).u32(0).u32(0).u32(4).opaque(std::string_view("data")),
         Xdr().u32(0).append(fattr)},
        {"rpc-nfs-create", 100003, 2, 9, 2049, Xdr().raw(handle).opaque(std::string_view("new")).append(sattr),
         Xdr().u32(0).raw(handle).append(fattr)},
        {"rpc-nfs-rename", 100003, 2, 11, 2049,
         Xdr().raw(handle).opaque(std::string_view("a")).raw(handle).opaque(std::string_view("b")), Xdr().u32(0)},
        {"rpc-nfs-readdir", 100003, 2, 16, 2049, Xdr().raw(handle).u32(0).u32(4096),
         Xdr().u32(0).u32(1).u32(11).opaque(std::string_view("a")).u32(1).u32(1).u32(12)
             .opaque(std::string_view("bb")).u32(2).u32(0).u32(1)},
        {"rpc-nfs-statfs", 100003, 2, 17, 2049, Xdr().raw(handle),
         Xdr().u32(0).u32(8192).u32(4096).u32(1000).u32(500).u32(400)},
        {"rpc-mount-dump", 100005, 1, 2, 635, Xdr(),
         Xdr().u32(1).opaque(std::string_view("host")).opaque(std::string_view("/export")).u32(1)
             .opaque(std::string_view("h2")).opaque(std::string_view("/x")).u32(0)},
        {"rpc-mount-export", 100005, 1, 5, 635, Xdr(),
         Xdr().u32(1).opaque(std::string_view("/export")).u32(1).opaque(std::string_view("group")).u32(0).u32(1)
             .opaque(std::string_view("/pub")).u32(0).u32(0)},
        {"rpc-mount-umnt", 100005, 1, 3, 635, Xdr().opaque(std::string_view("/export")), Xdr()},
        {"rpc-nlm-test", 100021, 3, 1, 4045,
         Xdr().opaque(std::string_view("ck")).u32(0).opaque(std::string_view("host")).opaque(handle)
             .opaque(std::string_view("oh")).u32(1).u32(0).u32(10),
         Xdr().opaque(std::string_view("ck")).u32(1).u32(0).u32(1).opaque(std::string_view("oh")).u32(0).u32(10)},
        {"rpc-nsm-mon", 100024, 1, 2, 1100,
         Xdr().opaque(std::string_view("server")).opaque(std::string_view("client")).u32(100021).u32(3).u32(16)
             .raw(std::string(16, '\x22')),
         Xdr().u32(0).u32(5)},
        {"rpc-nsm-notify", 100024, 1, 6, 1100, Xdr().opaque(std::string_view("server")).u32(7), Xdr()},
        {"rpc-pmap-set", 100000, 2, 1, 111, Xdr().u32(700001).u32(1).u32(17).u32(4000), Xdr().u32(1)},
    };
    uint32_t exchangeXid = 0x60;
    for (const Exchange &e : exchanges) {
        ++exchangeXid;
        Write("frame", e.name,
              UdpExchange(e.port, CallHeader(exchangeXid, e.program, e.version, e.procedure).append(e.arguments),
                          AcceptedReply(exchangeXid).append(e.results)));
    }
    Write("frame", "rpc-denied", UdpExchange(111, CallHeader(0x59, 100000, 2, 0), qpdrpc_test::DeniedReply(0x59, 0).u32(2).u32(2)));
    Write("frame", "rpc-over-tcp",
          qmx::testing::TcpFrame(kClientPort, 111, RecordMarked(CallHeader(0x5A, 100000, 2, 3).u32(100005).u32(1).u32(6).u32(0).bytes())));

    // The text protocols, one exchange each.
    auto tcp = [](uint16_t from, uint16_t to, std::string_view text) { return qmx::testing::TcpFrame(from, to, text); };
    Write("frame", "ftp-login", JoinParts({tcp(21, 40000, "220 ready\r\n"), tcp(40000, 21, "USER anonymous\r\n"),
                                           tcp(21, 40000, "331 password please\r\n"), tcp(40000, 21, "PASV\r\n")}));
    Write("frame", "smtp-mail", JoinParts({tcp(40001, 25, "HELO client\r\nMAIL FROM:<a@b>\r\n"),
                                           tcp(25, 40001, "250 ok\r\n"), tcp(40001, 25, "DATA\r\n"),
                                           tcp(40001, 25, "Subject: x\r\n\r\nbody\r\n.\r\n")}));
    Write("frame", "pop-retr", JoinParts({tcp(40002, 110, "USER a\r\n"), tcp(110, 40002, "+OK\r\n"),
                                          tcp(40002, 110, "RETR 1\r\n"), tcp(110, 40002, "+OK 5 octets\r\nhello\r\n.\r\n")}));
    Write("frame", "nntp-article", JoinParts({tcp(40003, 119, "ARTICLE 1\r\n"),
                                              tcp(119, 40003, "220 1 <a@b> article\r\nSubject: s\r\n\r\ntext\r\n"),
                                              tcp(119, 40003, ".\r\n"), tcp(40003, 119, "QUIT\r\n")}));
    Write("frame", "telnet-options",
          tcp(40004, 23, std::string_view("\xFF\xFB\x01\xFF\xFD\x03\xFF\xFA\x18\x00VT100\xFF\xF0login: ", 21)));
    Write("frame", "socks4-connect",
          tcp(40005, 1080, std::string_view("\x04\x01\x00\x50\xC0\x00\x02\x01user\x00", 13)));
    Write("frame", "socks5-greeting", JoinParts({tcp(40006, 1080, std::string_view("\x05\x02\x00\x02", 4)),
                                                 tcp(1080, 40006, std::string_view("\x05\x00", 2))}));
}

// ---- Registry text -------------------------------------------------------------

void RegTextSeeds(const fs::path &build) {
    Write("regtext", "decoders-reg", ReadFile(build / "share/zephrane/decoders.reg"));
    Write("regtext", "every-form",
          Text("REGEDIT4\r\n"
               "; every form the importer takes\r\n"
               "\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\QMX]\r\n"
               "\"Build\"=\"1.0.0.1\"\r\n"
               "\"MaxScreenRows\"=dword:000001f4\r\n"
               "\"QmxRect\"=hex:0a,00,00,00,14,00,00,00,\\\r\n"
               "  20,03,00,00,58,02,00,00\r\n"
               "@=\"default \\\"quoted\\\" \\\\ text\"\r\n"
               "\"Lines\"=hex(1):61,0a,62,00\r\n"
               "\"Three\"=hex(3):01,02\r\n"
               "\"Four\"=hex(4):78,56,34,12\r\n"
               "\"Gone\"=-\r\n"
               "\r\n"
               "[HKU\\.DEFAULT\\Zephrane]\r\n"
               "\"ViewLevel\"=dword:0000007f\r\n"
               "\r\n"
               "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\r\n"
               "[HKLM\\SOFTWARE\\Zephrane\\DLLS\\Rpc32\\Mapperd]\r\n"
               "\"IdleDelay\"=dword:00000000\r\n"));
    Write("regtext", "unix-lines",
          Text("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Sniffer]\n\"RingSize\"=dword:00100000\n"
               "\"Replay\"=\"/tmp/demo.qmx\"\n"));
}

// ---- RPC messages ----------------------------------------------------------------

Bytes Call(uint32_t xid, uint32_t prog, uint32_t vers, uint32_t proc, const Xdr &args = Xdr()) {
    return qpdrpc_test::CallHeader(xid, prog, vers, proc).append(args).bytes();
}

std::vector<std::pair<std::string, Bytes>> RpcMessages() {
    using qpdrpc_test::AcceptedReply;
    const Xdr mapping = Xdr().u32(700001).u32(1).u32(17).u32(4000);
    return {
        {"pmap-null", Call(1, 100000, 2, 0)},
        {"pmap-set", Call(2, 100000, 2, 1, mapping)},
        {"pmap-unset", Call(3, 100000, 2, 2, mapping)},
        {"pmap-getport", Call(4, 100000, 2, 3, Xdr().u32(100000).u32(2).u32(6).u32(0))},
        {"pmap-dump", Call(5, 100000, 2, 4)},
        {"pmap-callit", Call(6, 100000, 2, 5, Xdr().u32(700000).u32(2).u32(1).opaque(std::string_view("args")))},
        {"pmap-unknown-procedure", Call(7, 100000, 2, 9)},
        {"pmap-version-3", Call(8, 100000, 3, 0)},
        {"unknown-program", Call(9, 100003, 2, 0)},
        {"rpc-version-3", Xdr().u32(10).u32(0).u32(3).u32(100000).u32(2).u32(0).u32(0).u32(0).u32(0).u32(0).bytes()},
        {"auth-unix", qpdrpc_test::CallHeader(11, 100000, 2, 3,
                                              qpdrpc_test::AuthUnix(qpdrpc_test::AuthUnixBody(1, "host", 0, 0, {0, 4})))
                          .u32(100000).u32(2).u32(17).u32(0).bytes()},
        {"reply-getport", AcceptedReply(4).u32(111).bytes()},
        {"reply-dump", AcceptedReply(5).u32(1).append(Xdr().u32(100000).u32(2).u32(6).u32(111)).u32(1)
                           .append(mapping).u32(0).bytes()},
        {"reply-callit", AcceptedReply(6).u32(4000).opaque(std::string_view("results")).bytes()},
        {"reply-prog-mismatch", AcceptedReply(8, 2).u32(2).u32(2).bytes()},
        {"reply-denied", qpdrpc_test::DeniedReply(10, 0).u32(2).u32(2).bytes()},
    };
}

void RpcSeeds() {
    const auto messages = RpcMessages();
    for (const auto &[name, bytes] : messages) Write("rpc_message", name, bytes);
    auto find = [&](std::string_view name) {
        for (const auto &[n, b] : messages)
            if (n == name) return b;
        return Bytes();
    };
    auto stream = [&](std::initializer_list<std::string_view> names, size_t fragmentSize) {
        Bytes out;
        for (std::string_view name : names) {
            Bytes record = RecordMarked(find(name), fragmentSize);
            out.insert(out.end(), record.begin(), record.end());
        }
        return out;
    };
    Write("rpc_record", "set-getport-dump", stream({"pmap-set", "pmap-getport", "pmap-dump"}, 1 << 20));
    Write("rpc_record", "fragments-of-8", stream({"pmap-set", "pmap-dump", "pmap-unset", "pmap-dump"}, 8));
    Write("rpc_record", "errors", stream({"pmap-version-3", "unknown-program", "rpc-version-3", "pmap-callit"}, 1 << 20));
    Write("rpc_record", "replies", stream({"reply-getport", "reply-dump", "reply-denied"}, 12));
}

// ---- Capture service requests and the ring ----------------------------------------

// Requests numbered as the library numbers them: from 1, one up per request.
uint32_t nextRequest = 1;

template <typename T>
Bytes Packet(uint32_t code, const T &payload, uint32_t sequence = nextRequest++) {
    sniffer::MessageHeader header{code, 0, sizeof payload, sequence};
    Bytes out(sizeof header + sizeof payload);
    std::memcpy(out.data(), &header, sizeof header);
    std::memcpy(out.data() + sizeof header, &payload, sizeof payload);
    return out;
}

Bytes Packet(uint32_t code, uint32_t sequence = nextRequest++) {
    sniffer::MessageHeader header{code, 0, 0, sequence};
    Bytes out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}

void SnifferSeeds(const std::vector<Bytes> &frames) {
    sniffer::FilterRequest macA{};
    macA.which = sniffer::FILTER_BIT_MAC_A;
    std::memcpy(macA.macA, frames[0].data(), 6);
    sniffer::FilterRequest ipB{};
    ipB.which = sniffer::FILTER_BIT_IP_B;
    std::memcpy(ipB.ipB, frames[2].data() + 30, 4);
    sniffer::BindRequest bind{};
    std::strcpy(bind.adapterName, "lo");
    Write("sniffer_request", "connect-filter-statistics",
          JoinParts({Packet(sniffer::IOCTL_PKT_CONNECT), Packet(sniffer::IOCTL_PKT_SET_FILTER, macA),
                     Packet(sniffer::IOCTL_PKT_SET_FILTER, ipB), Packet(sniffer::IOCTL_PKT_GET_STATISTICS), frames[0],
                     frames[2], frames[5]}));
    Write("sniffer_request", "bind-without-event",
          JoinParts({Packet(sniffer::IOCTL_PKT_CONNECT), Packet(sniffer::IOCTL_PKT_BIND, bind),
                     Packet(sniffer::IOCTL_PKT_START), Packet(sniffer::IOCTL_PKT_GET_ADDRESS),
                     Packet(sniffer::IOCTL_PKT_UNBIND)}));
    Write("sniffer_request", "unknown-and-short",
          JoinParts({Packet(0xA8A02A44u), Packet(sniffer::IOCTL_PKT_SET_FILTER, uint32_t{0x10}), Text("short")}));
    // Numbers a client may send after a time-out or a wrap: repeated, going
    // back, 0 and the largest.
    Write("sniffer_request", "sequence-numbers",
          JoinParts({Packet(sniffer::IOCTL_PKT_CONNECT, 0xFFFFFFFFu), Packet(sniffer::IOCTL_PKT_SET_FILTER, macA, 0u),
                     Packet(sniffer::IOCTL_PKT_GET_STATISTICS, 0u), Packet(sniffer::IOCTL_PKT_UNBIND, 5u),
                     Packet(sniffer::IOCTL_PKT_GET_STATISTICS, 4u)}));
}

// A ring as the service leaves it: records appended, some taken.
Bytes RingImage(const std::vector<Bytes> &frames, size_t appends, size_t takes) {
    std::vector<uint32_t> words(sniffer::RingWriter::kMinRegionSize / 4 + 1);
    std::span<uint8_t> region(reinterpret_cast<uint8_t *>(words.data()), words.size() * 4);
    sniffer::RingWriter writer(region, 0);
    pktlink::RecordBuffer buffer;
    uint32_t size = 0;
    for (size_t i = 0, taken = 0; i < appends; ++i) {
        const Bytes &frame = frames[i % frames.size()];
        if (!writer.Append(static_cast<uint32_t>(i + 1), static_cast<uint32_t>(i * 10), frame) && taken < takes) {
            pktlink::TakeRecord(region, buffer, &size);
            ++taken;
            writer.Append(static_cast<uint32_t>(i + 1), static_cast<uint32_t>(i * 10), frame);
        }
    }
    return Bytes(region.begin(), region.end());
}

void RingSeeds(const std::vector<Bytes> &frames) {
    Write("pktlink_ring", "two-records", RingImage({frames[0], frames[1]}, 2, 0));
    Write("pktlink_ring", "wrapped", RingImage(frames, 9, 4));
    // Scripts: region size, then steps (0 append length, 1 take, 2 word value, 3 offset byte).
    Write("pktlink_ring", "script-append-take",
          Bytes{0, 0, 0x00, 0x40, 1, 0, 0x05, 0xEA, 0, 0x05, 0xEA, 1, 1, 0, 0x05, 0xEA, 0, 0x00, 0x10, 1, 1, 1});
    Write("pktlink_ring", "script-tampered",
          Bytes{4, 0, 0x01, 0x00, 2, 1, 0x10, 0x00, 0x00, 0x08, 0, 0x00, 0x20, 1, 3, 0x00, 0x28, 0xFF, 1});
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_fuzz_seeds SOURCE_DIR BUILD_DIR CORPUS_DIR\n");
        return 2;
    }
    const fs::path samples = fs::path(argv[1]) / "samples";
    g_corpus = argv[3];
    const std::vector<Bytes> frames = PcapFrames(samples);
    FrameSeeds(samples);
    CaptureSeeds(samples);
    RegTextSeeds(argv[2]);
    RpcSeeds();
    SnifferSeeds(frames);
    RingSeeds(frames);
    std::printf("make_fuzz_seeds: corpus written to %s\n", g_corpus.c_str());
    return 0;
}
