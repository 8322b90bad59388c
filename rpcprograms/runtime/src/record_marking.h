// record_marking.h - record marking of RPC over TCP (RFC 1057 section 10):
// each record is sent as fragments, each preceded by a 32-bit word whose top
// bit marks the last fragment and whose other 31 bits give the length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kvrpc::detail {

inline constexpr uint32_t kLastFragment = 0x80000000u;
inline constexpr uint32_t kFragmentLengthMask = 0x7FFFFFFFu;

// Largest request record a service transport accepts, and largest reply
// record a client accepts, unless the caller gives another size.
inline constexpr size_t kDefaultServiceRecordLimit = 64 * 1024;
inline constexpr size_t kDefaultClientRecordLimit = 1024 * 1024;
// Fragment size of records written, unless the caller gives another.
inline constexpr size_t kDefaultFragmentSize = 8192;

// Appends `body` to `out` as record fragments of at most fragmentSize bytes.
void AppendRecordFragments(std::vector<uint8_t> &out, std::span<const uint8_t> body,
                           size_t fragmentSize, bool lastFragment);

// Rebuilds records from stream bytes fed in pieces of any size.
class RecordAssembler {
  public:
    explicit RecordAssembler(size_t recordLimit) : recordLimit_(recordLimit) {}

    enum class Step {
        NeedMore,  // every byte consumed, no complete record yet
        Record,    // a record is complete: record() until the next Feed
        TooLarge,  // the record exceeds the limit; the stream cannot be resynchronised
    };
    // Consumes bytes from `input` until a record completes or the input ends;
    // `consumed` tells how many were taken.
    Step Feed(std::span<const uint8_t> input, size_t &consumed);
    std::span<const uint8_t> record() const { return record_; }

  private:
    size_t recordLimit_;
    std::vector<uint8_t> record_;
    uint8_t header_[4] = {};
    size_t headerFill_ = 0;
    bool inFragment_ = false;
    bool lastFragment_ = false;
    uint32_t fragmentLeft_ = 0;
    bool complete_ = false;
};

} // namespace kvrpc::detail
