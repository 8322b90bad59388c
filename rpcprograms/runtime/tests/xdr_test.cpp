// xdr_test.cpp - the XDR primitives, the port mapper types and the record
// stream: wire bytes, bounded decoding of hostile lengths, and freeing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kvrpc.h"
#include "raw_messages.h"

namespace kvrpc {
namespace {

using kvrpc::testing::Words;

// Encodes with proc into a fresh buffer; the bytes written.
template <typename T> std::vector<uint8_t> Encode(xdrproc_t proc, T *object) {
    std::vector<uint8_t> buffer(4096);
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(buffer.data()), static_cast<u_int>(buffer.size()),
                  XDR_ENCODE);
    EXPECT_TRUE(proc(&xdrs, object));
    buffer.resize(buffer.size() - xdrs.x_handy);
    return buffer;
}

template <typename T> bool Decode(std::vector<uint8_t> bytes, xdrproc_t proc, T *object) {
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), static_cast<u_int>(bytes.size()),
                  XDR_DECODE);
    return proc(&xdrs, object) != 0;
}

TEST(XdrPrimitives, EncodeBigEndianWords) {
    int32_t negative = -2;
    EXPECT_EQ(Encode(xdr_proc<xdr_int>, &negative), Words({0xFFFFFFFE}));
    u_int big = 0x80000001u;
    EXPECT_EQ(Encode(xdr_proc<xdr_u_int>, &big), Words({0x80000001u}));
    u_short port = 0xFFFF;
    EXPECT_EQ(Encode(xdr_proc<xdr_u_short>, &port), Words({0x0000FFFF}));
    bool_t yes = 5; // any non-zero value is true
    EXPECT_EQ(Encode(xdr_proc<xdr_bool>, &yes), Words({1}));
}

TEST(XdrPrimitives, DecodeRefusesOutOfRangeAndShortInput) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        xdrproc_t proc;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"u_short 65535", Words({0xFFFF}), xdr_proc<xdr_u_short>, true},
        {"u_short 65536", Words({0x10000}), xdr_proc<xdr_u_short>, false},
        {"bool 1", Words({1}), xdr_proc<xdr_bool>, true},
        {"bool 2", Words({2}), xdr_proc<xdr_bool>, false},
        {"u_int from 3 bytes", {0, 0, 1}, xdr_proc<xdr_u_int>, false},
        {"int from nothing", {}, xdr_proc<xdr_int>, false},
    };
    for (const auto &c : cases) {
        uint32_t storage = 0;
        EXPECT_EQ(Decode(c.bytes, c.proc, &storage), c.decodes) << c.what;
    }
}

TEST(XdrPrimitives, OpaqueIsPaddedToFourBytes) {
    std::vector<uint8_t> buffer(16, 0xEE);
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(buffer.data()), 16, XDR_ENCODE);
    char five[] = "abcde";
    ASSERT_TRUE(xdr_opaque(&xdrs, five, 5));
    EXPECT_EQ(xdrs.x_handy, 8u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 8),
              (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 0, 0, 0}));

    // The padding must be there to decode.
    std::vector<uint8_t> cut = {'a', 'b', 'c', 'd', 'e', 0};
    xdrmem_create(&xdrs, reinterpret_cast<char *>(cut.data()), 6, XDR_DECODE);
    char out[5];
    EXPECT_FALSE(xdr_opaque(&xdrs, out, 5));
}

bool_t XdrName(XDR *xdrs, char **name) { return xdr_string(xdrs, name, 8); }

TEST(XdrString, RoundTripAllocatesAndFreeResets) {
    char text[] = "portmap";
    char *in = text;
    const auto bytes = Encode(xdr_proc<XdrName>, &in);
    EXPECT_EQ(bytes.size(), 12u);
    char *out = nullptr;
    ASSERT_TRUE(Decode(bytes, xdr_proc<XdrName>, &out));
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "portmap");
    xdr_free(xdr_proc<XdrName>, &out);
    EXPECT_EQ(out, nullptr);
}

TEST(XdrString, BoundsAreCheckedBeforeAllocating) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        bool decodes;
    };
    std::vector<uint8_t> exact = Words({8});
    for (char c : std::string("12345678")) {
        exact.push_back(static_cast<uint8_t>(c));
    }
    const std::vector<Case> cases = {
        {"empty string", Words({0}), true},
        {"exactly the maximum", exact, true},
        {"one beyond the maximum", Words({9, 0, 0, 0}), false},
        {"huge length", Words({0xFFFFFFF0u}), false},
        {"length beyond the message", Words({8, 0x41424300}), false},
        {"padding missing", {0, 0, 0, 1, 'x'}, false},
    };
    for (const auto &c : cases) {
        char *out = nullptr;
        EXPECT_EQ(Decode(c.bytes, xdr_proc<XdrName>, &out), c.decodes) << c.what;
        xdr_free(xdr_proc<XdrName>, &out); // no leak on either path
    }
}

TEST(XdrString, EncodeRefusesTooLongAndNull) {
    char text[] = "123456789";
    char *longName = text;
    std::vector<uint8_t> buffer(64);
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(buffer.data()), 64, XDR_ENCODE);
    EXPECT_FALSE(XdrName(&xdrs, &longName));
    char *none = nullptr;
    EXPECT_FALSE(XdrName(&xdrs, &none));
}

// A list of named entries linked through optional pointers.
struct Entry {
    int32_t size;
    char *name;
    Entry *next;
};

bool_t XdrEntry(XDR *xdrs, Entry *e) {
    return xdr_int(xdrs, &e->size) && xdr_string(xdrs, &e->name, 256) &&
           xdr_pointer(xdrs, reinterpret_cast<char **>(&e->next), sizeof(Entry), xdr_proc<XdrEntry>);
}

bool_t XdrEntryList(XDR *xdrs, Entry **head) {
    return xdr_pointer(xdrs, reinterpret_cast<char **>(head), sizeof(Entry), xdr_proc<XdrEntry>);
}

TEST(XdrPointer, ListRoundTripAndFree) {
    char a[] = "a.txt";
    char b[] = "b.txt";
    Entry second{20, b, nullptr};
    Entry first{10, a, &second};
    Entry *head = &first;
    const auto bytes = Encode(xdr_proc<XdrEntryList>, &head);
    EXPECT_EQ(bytes.size(), 4u + (4 + 4 + 8) + 4 + (4 + 4 + 8) + 4);

    Entry *decoded = nullptr;
    ASSERT_TRUE(Decode(bytes, xdr_proc<XdrEntryList>, &decoded));
    ASSERT_NE(decoded, nullptr);
    EXPECT_STREQ(decoded->name, "a.txt");
    ASSERT_NE(decoded->next, nullptr);
    EXPECT_EQ(decoded->next->size, 20);
    EXPECT_EQ(decoded->next->next, nullptr);
    xdr_free(xdr_proc<XdrEntryList>, &decoded);
    EXPECT_EQ(decoded, nullptr);

    Entry *none = nullptr;
    EXPECT_EQ(Encode(xdr_proc<XdrEntryList>, &none), Words({0}));
}

TEST(XdrPointer, CutListFailsAndFreesWhatWasBuilt) {
    // One entry, then a flag saying another follows, then nothing.
    auto bytes = Words({1, 7, 1, 0x78000000, 1});
    Entry *decoded = nullptr;
    EXPECT_FALSE(Decode(bytes, xdr_proc<XdrEntryList>, &decoded));
    xdr_free(xdr_proc<XdrEntryList>, &decoded); // LeakSanitizer checks nothing stays
    EXPECT_EQ(decoded, nullptr);
}

TEST(XdrPointer, NestingBeyondTheLimitFails) {
    std::vector<uint8_t> bytes;
    for (u_int i = 0; i <= kMaxDecodeNesting; ++i) {
        const auto entry = Words({1, 0, 0}); // present, size 0, empty name
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    const auto end = Words({0});
    bytes.insert(bytes.end(), end.begin(), end.end());
    Entry *decoded = nullptr;
    EXPECT_FALSE(Decode(bytes, xdr_proc<XdrEntryList>, &decoded));
    xdr_free(xdr_proc<XdrEntryList>, &decoded);
}

TEST(XdrPmap, MappingListRoundTrip) {
    pmaplist tail{{100000, 2, 17, 111}, nullptr};
    pmaplist head{{100000, 2, 6, 111}, &tail};
    pmaplist *list = &head;
    const auto bytes = Encode(xdr_proc<xdr_pmaplist>, &list);
    EXPECT_EQ(bytes, Words({1, 100000, 2, 6, 111, 1, 100000, 2, 17, 111, 0}));

    pmaplist *decoded = nullptr;
    ASSERT_TRUE(Decode(bytes, xdr_proc<xdr_pmaplist>, &decoded));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->pml_map.pm_prot, 6u);
    ASSERT_NE(decoded->pml_next, nullptr);
    EXPECT_EQ(decoded->pml_next->pml_map.pm_prot, 17u);
    EXPECT_EQ(decoded->pml_next->pml_next, nullptr);
    xdr_free(xdr_proc<xdr_pmaplist>, &decoded);
    EXPECT_EQ(decoded, nullptr);
}

TEST(XdrPmap, BadMappingListsFailAndLeakNothing) {
    const std::vector<std::pair<const char *, std::vector<uint8_t>>> cases = {
        {"cut inside an entry", Words({1, 100000, 2})},
        {"no end flag", Words({1, 100000, 2, 6, 111})},
        {"flag 2", Words({1, 100000, 2, 6, 111, 2})},
    };
    for (const auto &[what, bytes] : cases) {
        pmaplist *decoded = nullptr;
        EXPECT_FALSE(Decode(bytes, xdr_proc<xdr_pmaplist>, &decoded)) << what;
        xdr_free(xdr_proc<xdr_pmaplist>, &decoded);
    }
}

TEST(XdrPmap, LongMappingListDecodesWithoutRecursion) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 50000; ++i) {
        const auto entry = Words({1, 300000 + static_cast<uint32_t>(i), 1, 17, 900});
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    const auto end = Words({0});
    bytes.insert(bytes.end(), end.begin(), end.end());
    pmaplist *decoded = nullptr;
    ASSERT_TRUE(Decode(bytes, xdr_proc<xdr_pmaplist>, &decoded));
    int count = 0;
    for (pmaplist *p = decoded; p != nullptr; p = p->pml_next) {
        ++count;
    }
    EXPECT_EQ(count, 50000);
    xdr_free(xdr_proc<xdr_pmaplist>, &decoded);
}

// Takes every byte left in its stream, as a forwarder of unknown arguments does.
struct RawBytes {
    char data[64];
    u_int length;
};
bool_t XdrRawBytes(XDR *xdrs, RawBytes *raw) {
    if (xdrs->x_op == XDR_DECODE && (!xdr_bytes_avail(xdrs, &raw->length) || raw->length > 64)) {
        return 0;
    }
    return xdr_opaque(xdrs, raw->data, raw->length);
}

TEST(XdrPmap, CallitArgumentsCarryCountedBytes) {
    u_int argument = 42;
    rmtcallargs args{700000, 2, 1, 0, &argument, xdr_proc<xdr_u_int>};
    const auto bytes = Encode(xdr_proc<xdr_rmtcall_args>, &args);
    EXPECT_EQ(bytes, Words({700000, 2, 1, 4, 42}));
    EXPECT_EQ(args.arglen, 4u);

    RawBytes raw{};
    rmtcallargs decoded{0, 0, 0, 0, &raw, xdr_proc<XdrRawBytes>};
    ASSERT_TRUE(Decode(bytes, xdr_proc<xdr_rmtcall_args>, &decoded));
    EXPECT_EQ(decoded.prog, 700000u);
    EXPECT_EQ(decoded.arglen, 4u);
    EXPECT_EQ(raw.length, 4u); // the inner stream ends with the counted bytes
}

TEST(XdrPmap, CallitBodyBeyondTheMessageFails) {
    for (uint32_t claimed : {8u, 0xFFFFFFFFu, 0xFFFFFFFDu}) {
        RawBytes raw{};
        rmtcallargs decoded{0, 0, 0, 0, &raw, xdr_proc<XdrRawBytes>};
        EXPECT_FALSE(Decode(Words({1, 1, 1, claimed, 7}), xdr_proc<xdr_rmtcall_args>, &decoded))
            << claimed;
    }
}

TEST(XdrPmap, CallitResultRoundTrip) {
    u_int value = 0xCAFE;
    rmtcallres res{2049, 0, &value, xdr_proc<xdr_u_int>};
    const auto bytes = Encode(xdr_proc<xdr_rmtcallres>, &res);
    EXPECT_EQ(bytes, Words({2049, 4, 0xCAFE}));
    u_int out = 0;
    rmtcallres decoded{0, 0, &out, xdr_proc<xdr_u_int>};
    ASSERT_TRUE(Decode(bytes, xdr_proc<xdr_rmtcallres>, &decoded));
    EXPECT_EQ(decoded.port, 2049u);
    EXPECT_EQ(out, 0xCAFEu);
}

TEST(XdrStream, BytesAvailOnlyWhileDecoding) {
    auto bytes = Words({1, 2, 3});
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), 12, XDR_DECODE);
    u_int word = 0;
    ASSERT_TRUE(xdr_u_int(&xdrs, &word));
    u_int left = 0;
    EXPECT_TRUE(xdr_bytes_avail(&xdrs, &left));
    EXPECT_EQ(left, 8u);
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), 12, XDR_ENCODE);
    EXPECT_FALSE(xdr_bytes_avail(&xdrs, &left));
}

// ---- record stream over a socket pair

int ReadSocket(void *handle, char *buffer, int length) {
    return static_cast<int>(::read(*static_cast<int *>(handle), buffer, static_cast<size_t>(length)));
}
int WriteSocket(void *handle, char *buffer, int length) {
    return static_cast<int>(::write(*static_cast<int *>(handle), buffer, static_cast<size_t>(length)));
}

bool_t XdrLongText(XDR *xdrs, char **text) { return xdr_string(xdrs, text, 100000); }

class RecordStreamTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
    void TearDown() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int fds_[2] = {-1, -1};
};

TEST_F(RecordStreamTest, LargeRecordTravelsInFragments) {
    std::string text(30000, 'q');
    std::thread writer([&] {
        XDR out;
        xdrrec_create(&out, 1000, 0, &fds_[0], ReadSocket, WriteSocket);
        out.x_op = XDR_ENCODE;
        char *p = text.data();
        EXPECT_TRUE(XdrLongText(&out, &p));
        EXPECT_TRUE(xdrrec_endofrecord(&out));
        u_int marker = 77;
        EXPECT_TRUE(xdr_u_int(&out, &marker));
        EXPECT_TRUE(xdrrec_endofrecord(&out));
        xdr_destroy(&out);
    });
    // Read the raw fragment headers of the first record.
    std::vector<uint8_t> raw;
    const size_t firstRecord = 4 + 30000 + 4 * 31; // 30004 bytes in 31 fragments
    raw.resize(firstRecord);
    size_t have = 0;
    while (have < raw.size()) {
        const ssize_t got = ::read(fds_[1], raw.data() + have, raw.size() - have);
        ASSERT_GT(got, 0);
        have += static_cast<size_t>(got);
    }
    EXPECT_EQ(raw[0], 0x00); // first fragment: not last, 1000 bytes
    EXPECT_EQ((raw[2] << 8) | raw[3], 1000);
    const size_t lastHeader = 30 * 1004;
    EXPECT_EQ(raw[lastHeader], 0x80); // the last fragment carries the last bit
    EXPECT_EQ((raw[lastHeader + 2] << 8) | raw[lastHeader + 3], 4);

    XDR in;
    xdrrec_create(&in, 0, 0, &fds_[1], ReadSocket, WriteSocket);
    in.x_op = XDR_DECODE;
    u_int marker = 0;
    EXPECT_TRUE(xdr_u_int(&in, &marker));
    EXPECT_EQ(marker, 77u);
    writer.join();
    xdr_destroy(&in);
}

TEST_F(RecordStreamTest, SkipRecordAndRecordLimit) {
    std::thread writer([&] {
        XDR out;
        xdrrec_create(&out, 0, 0, &fds_[0], ReadSocket, WriteSocket);
        out.x_op = XDR_ENCODE;
        for (u_int v : {1u, 2u}) {
            u_int a = v;
            u_int b = v * 10;
            EXPECT_TRUE(xdr_u_int(&out, &a) && xdr_u_int(&out, &b) && xdrrec_endofrecord(&out));
        }
        std::string big(200, 'z');
        char *p = big.data();
        EXPECT_TRUE(XdrLongText(&out, &p) && xdrrec_endofrecord(&out));
        xdr_destroy(&out);
    });
    XDR in;
    xdrrec_create(&in, 0, 100, &fds_[1], ReadSocket, WriteSocket);
    in.x_op = XDR_DECODE;
    u_int value = 0;
    ASSERT_TRUE(xdr_u_int(&in, &value));
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(xdrrec_skiprecord(&in)); // the 10 is dropped
    ASSERT_TRUE(xdr_u_int(&in, &value));
    EXPECT_EQ(value, 2u);
    u_int left = 0;
    EXPECT_TRUE(xdr_bytes_avail(&in, &left));
    EXPECT_EQ(left, 4u);
    ASSERT_TRUE(xdrrec_skiprecord(&in));
    char *text = nullptr;
    EXPECT_FALSE(XdrLongText(&in, &text)); // 204 bytes exceed the 100-byte limit
    xdr_free(xdr_proc<XdrLongText>, &text);
    EXPECT_FALSE(xdrrec_skiprecord(&in)); // the stream cannot be followed any more
    writer.join();
    xdr_destroy(&in);
}

} // namespace
} // namespace kvrpc
