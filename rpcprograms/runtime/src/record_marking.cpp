// record_marking.cpp - writing records as fragments and rebuilding them from
// a byte stream, with a limit on the size of one record.
#include "record_marking.h"

#include <algorithm>

namespace kvrpc::detail {

void AppendRecordFragments(std::vector<uint8_t> &out, std::span<const uint8_t> body,
                           size_t fragmentSize, bool lastFragment) {
    fragmentSize = std::clamp<size_t>(fragmentSize, 4, kFragmentLengthMask);
    do {
        const size_t length = std::min(fragmentSize, body.size());
        const bool last = lastFragment && length == body.size();
        const uint32_t header = static_cast<uint32_t>(length) | (last ? kLastFragment : 0);
        out.push_back(static_cast<uint8_t>(header >> 24));
        out.push_back(static_cast<uint8_t>(header >> 16));
        out.push_back(static_cast<uint8_t>(header >> 8));
        out.push_back(static_cast<uint8_t>(header));
        out.insert(out.end(), body.begin(), body.begin() + static_cast<ptrdiff_t>(length));
        body = body.subspan(length);
    } while (!body.empty());
}

RecordAssembler::Step RecordAssembler::Feed(std::span<const uint8_t> input, size_t &consumed) {
    consumed = 0;
    if (complete_) {
        record_.clear();
        complete_ = false;
    }
    while (consumed < input.size()) {
        if (!inFragment_) {
            header_[headerFill_++] = input[consumed++];
            if (headerFill_ < 4) {
                continue;
            }
            headerFill_ = 0;
            const uint32_t header = uint32_t{header_[0]} << 24 | uint32_t{header_[1]} << 16 |
                                    uint32_t{header_[2]} << 8 | uint32_t{header_[3]};
            fragmentLeft_ = header & kFragmentLengthMask;
            lastFragment_ = (header & kLastFragment) != 0;
            // Refuse before reading: the length is the peer's claim, not data.
            if (fragmentLeft_ > recordLimit_ - record_.size()) {
                return Step::TooLarge;
            }
            inFragment_ = true;
        }
        const size_t take = std::min<size_t>(fragmentLeft_, input.size() - consumed);
        record_.insert(record_.end(), input.begin() + static_cast<ptrdiff_t>(consumed),
                       input.begin() + static_cast<ptrdiff_t>(consumed + take));
        consumed += take;
        fragmentLeft_ -= static_cast<uint32_t>(take);
        if (fragmentLeft_ == 0) {
            inFragment_ = false;
            if (lastFragment_) {
                complete_ = true;
                return Step::Record;
            }
        }
    }
    return Step::NeedMore;
}

} // namespace kvrpc::detail
