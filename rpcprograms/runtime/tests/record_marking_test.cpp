// record_marking_test.cpp - rebuilding records from stream bytes cut at any
// place, and refusing records beyond the limit before reading them.
#include <gtest/gtest.h>

#include <vector>

#include "record_marking.h"

namespace kvrpc::detail {
namespace {

std::vector<uint8_t> Fragment(std::vector<uint8_t> body, bool last) {
    std::vector<uint8_t> out;
    AppendRecordFragments(out, body, 1 << 20, last);
    return out;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Feeds `stream` in pieces of `piece` bytes; the records that came out.
std::vector<std::vector<uint8_t>> Records(const std::vector<uint8_t> &stream, size_t piece,
                                          size_t limit, bool *tooLarge = nullptr) {
    RecordAssembler assembler(limit);
    std::vector<std::vector<uint8_t>> records;
    for (size_t at = 0; at < stream.size(); at += piece) {
        std::span<const uint8_t> input(stream.data() + at, std::min(piece, stream.size() - at));
        while (!input.empty()) {
            size_t used = 0;
            const auto step = assembler.Feed(input, used);
            input = input.subspan(used);
            if (step == RecordAssembler::Step::Record) {
                const auto r = assembler.record();
                records.emplace_back(r.begin(), r.end());
            } else if (step == RecordAssembler::Step::TooLarge) {
                if (tooLarge != nullptr) {
                    *tooLarge = true;
                }
                return records;
            }
        }
    }
    return records;
}

TEST(RecordAssembler, RecordsSurviveAnyCut) {
    const auto stream = Join({Fragment({1, 2, 3}, false), Fragment({}, false), Fragment({4, 5}, true),
                              Fragment({9}, true), Fragment({}, true)});
    const std::vector<std::vector<uint8_t>> expected = {{1, 2, 3, 4, 5}, {9}, {}};
    for (size_t piece : {1u, 2u, 3u, 5u, 7u, 100u}) {
        EXPECT_EQ(Records(stream, piece, 64), expected) << "pieces of " << piece;
    }
}

TEST(RecordAssembler, LimitCountsAllFragmentsOfARecord) {
    struct Case {
        const char *what;
        std::vector<uint8_t> stream;
        bool tooLarge;
    };
    const std::vector<Case> cases = {
        {"exactly the limit", Join({Fragment({1, 2}, false), Fragment({3, 4}, true)}), false},
        {"two fragments over the limit", Join({Fragment({1, 2, 3}, false), Fragment({4, 5}, true)}), true},
        // A header claiming 2 GiB: refused at the header, nothing is buffered.
        {"huge claimed length", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, true},
    };
    for (const auto &c : cases) {
        bool tooLarge = false;
        Records(c.stream, 3, 4, &tooLarge);
        EXPECT_EQ(tooLarge, c.tooLarge) << c.what;
    }
}

TEST(RecordAssembler, FragmentsAreWrittenAtTheGivenSize) {
    std::vector<uint8_t> out;
    AppendRecordFragments(out, std::vector<uint8_t>(10, 7), 4, true);
    // 4 + 4 + 2 bytes: headers 4, 4 (not last) and 0x80000002.
    ASSERT_EQ(out.size(), 10u + 12u);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(out[16], 0x80);
    EXPECT_EQ(out[19], 2);
    out.clear();
    AppendRecordFragments(out, {}, 4, true);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x80, 0, 0, 0}));
}

} // namespace
} // namespace kvrpc::detail
