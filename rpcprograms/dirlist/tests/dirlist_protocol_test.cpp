// dirlist_protocol_test.cpp - the wire bytes of Query and Listing, decoding
// of hostile bytes, and freeing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "dirlist_protocol.h"
#include "raw_messages.h"

namespace zephrane::dirlist {
namespace {

using kvrpc::testing::Words;

std::vector<uint8_t> Encode(kvrpc::xdrproc_t proc, void *object) {
    std::vector<uint8_t> bytes(4096);
    kvrpc::XDR encoder;
    kvrpc::xdrmem_create(&encoder, reinterpret_cast<char *>(bytes.data()), static_cast<kvrpc::u_int>(bytes.size()),
                         kvrpc::XDR_ENCODE);
    if (!proc(&encoder, object)) {
        return {};
    }
    bytes.resize(bytes.size() - encoder.x_handy);
    return bytes;
}

bool Decode(std::vector<uint8_t> bytes, kvrpc::xdrproc_t proc, void *object) {
    kvrpc::XDR decoder;
    kvrpc::xdrmem_create(&decoder, reinterpret_cast<char *>(bytes.data()), static_cast<kvrpc::u_int>(bytes.size()),
                         kvrpc::XDR_DECODE);
    return proc(&decoder, object) == 1;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(DirlistProtocolTest, QueryIsCountThenPathString) {
    char path[] = "/tmp/a*";
    Query query{3, path};
    EXPECT_EQ(Encode(kXdrQuery, &query), Concat({Words({3, 7}), {'/', 't', 'm', 'p', '/', 'a', '*', 0}}));
}

TEST(DirlistProtocolTest, ListingCarriesEntriesBehindFlags) {
    char first[] = "ab";
    char second[] = "c";
    Entry tail{-1, second, nullptr};
    Entry head{5, first, &tail};
    Listing listing{0, &head};
    const auto expected = Concat({Words({0, 1, 5, 2}), {'a', 'b', 0, 0}, Words({1, 0xFFFFFFFF, 1}), {'c', 0, 0, 0},
                                  Words({0})});
    EXPECT_EQ(Encode(kXdrListing, &listing), expected);

    Listing decoded{};
    ASSERT_TRUE(Decode(expected, kXdrListing, &decoded));
    ASSERT_NE(decoded.first, nullptr);
    EXPECT_STREQ(decoded.first->name, "ab");
    EXPECT_EQ(decoded.first->size, 5);
    ASSERT_NE(decoded.first->next, nullptr);
    EXPECT_STREQ(decoded.first->next->name, "c");
    EXPECT_EQ(decoded.first->next->size, -1);
    EXPECT_EQ(decoded.first->next->next, nullptr);
    kvrpc::xdr_free(kXdrListing, &decoded);
    EXPECT_EQ(decoded.first, nullptr);
}

TEST(DirlistProtocolTest, EmptyListingAndOtherStatusHaveNoEntries) {
    Listing empty{0, nullptr};
    EXPECT_EQ(Encode(kXdrListing, &empty), Words({0, 0}));
    Listing failed{2, nullptr};
    EXPECT_EQ(Encode(kXdrListing, &failed), Words({2}));
    Listing decoded{};
    ASSERT_TRUE(Decode(Words({7, 1, 1}), kXdrListing, &decoded)); // what follows another status is not read
    EXPECT_EQ(decoded.status, 7);
    EXPECT_EQ(decoded.first, nullptr);
}

TEST(DirlistProtocolTest, EncodingRefusesOverlongPath) {
    std::string path(kMaxPathLength + 1, 'x');
    Query query{1, path.data()};
    EXPECT_TRUE(Encode(kXdrQuery, &query).empty());
}

struct HostileCase {
    const char *what;
    bool query; // a Query, else a Listing
    std::vector<uint8_t> bytes;
};

class DirlistHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(DirlistHostileTest, DecodeFailsAndLeavesNothingAllocated) {
    const HostileCase &c = GetParam();
    if (c.query) {
        Query query{};
        EXPECT_FALSE(Decode(c.bytes, kXdrQuery, &query));
        kvrpc::xdr_free(kXdrQuery, &query);
        EXPECT_EQ(query.path, nullptr);
        return;
    }
    Listing listing{};
    EXPECT_FALSE(Decode(c.bytes, kXdrListing, &listing));
    // A failed decode may have built part of the list; xdr_free takes it all.
    kvrpc::xdr_free(kXdrListing, &listing);
    EXPECT_EQ(listing.first, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirlistHostileTest,
    ::testing::Values(HostileCase{"query empty", true, {}},
                      HostileCase{"query path longer than 256", true, Words({1, 257})},
                      HostileCase{"query path past the end", true, Words({1, 8, 0x61616161})},
                      HostileCase{"query path length 0xFFFFFFFF", true, Words({1, 0xFFFFFFFF})},
                      HostileCase{"listing empty", false, {}},
                      HostileCase{"listing flag neither 0 nor 1", false, Words({0, 2})},
                      HostileCase{"listing name longer than 256", false, Words({0, 1, 1, 257})},
                      HostileCase{"listing name past the end", false, Words({0, 1, 0, 40, 0x61616161})},
                      HostileCase{"listing entry cut after its size", false, Words({0, 1, 9})},
                      HostileCase{"listing without its end flag", false, Concat({Words({0, 1, 1, 1}), {'x', 0, 0, 0}})},
                      HostileCase{"listing second entry cut", false,
                                  Concat({Words({0, 1, 1, 1}), {'x', 0, 0, 0}, Words({1, 2, 5}), {'y'}})}),
    [](const auto &param) {
        std::string name = param.param.what;
        for (char &c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(DirlistProtocolTest, LongListDecodesWithoutRecursion) {
    // Far deeper than any stack would take one frame per entry.
    constexpr int kEntries = 200000;
    std::vector<uint8_t> bytes = Words({0});
    for (int i = 0; i < kEntries; ++i) {
        const auto entry = Concat({Words({1, static_cast<uint32_t>(i), 1}), {'n', 0, 0, 0}});
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    const auto end = Words({0});
    bytes.insert(bytes.end(), end.begin(), end.end());
    Listing listing{};
    ASSERT_TRUE(Decode(bytes, kXdrListing, &listing));
    int count = 0;
    for (const Entry *e = listing.first; e != nullptr; e = e->next) {
        ASSERT_EQ(e->size, count++);
    }
    EXPECT_EQ(count, kEntries);
    kvrpc::xdr_free(kXdrListing, &listing);
}

} // namespace
} // namespace zephrane::dirlist
