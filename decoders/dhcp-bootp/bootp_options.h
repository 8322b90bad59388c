// bootp_options.h - the layout of a DHCP/BOOTP message as the decoder reads
// it, the walk over its options and the text of each option's detail line.
#pragma once

#include <cstdint>
#include <optional>

#include "frame_reader.h"
#include "text_payload.h"

namespace qmx::bootp {

// Field positions from the start of the message (the UDP payload).
inline constexpr int32_t kOpcodeAt = 0;
inline constexpr int32_t kClientAddressAt = 12;
inline constexpr int32_t kServerAddressAt = 20;
inline constexpr int32_t kMagicCookieAt = 236;
inline constexpr int32_t kOptionsAt = 240;
// The fixed fields the summary shows end here.
inline constexpr int32_t kSummaryFieldsEnd = kServerAddressAt + 4;

inline constexpr uint8_t kPad = 0;
inline constexpr uint8_t kEnd = 255;
// A message whose largest option code reaches this is DHCP, else BOOTP.
inline constexpr int kFirstDhcpCode = 50;

// One option as it lies in the frame. An option cut off by the frame's end
// keeps only the bytes that exist: size and value never reach past it.
struct Option {
    uint8_t code;
    int64_t start; // absolute offset of the code byte
    int32_t size;  // bytes taken: 1 for Pad and End, else 2 + length

    int64_t valueAt() const { return start + 2; }
    int32_t valueLength() const { return size > 2 ? size - 2 : 0; }
};

// Walks the options from kOptionsAt: it ends after the End option or at the
// end of the frame, whichever comes first, and yields nothing when the
// message has no magic cookie.
class OptionWalk {
public:
    OptionWalk(const FrameReader &frame, int32_t messageOffset);
    std::optional<Option> next();

private:
    const FrameReader &frame_;
    int64_t pos_;
    bool done_;
};

bool HasMagicCookie(const FrameReader &frame, int32_t messageOffset);

// The largest option code up to End, Pad and End not counted; 0 without a
// magic cookie or without options.
int LargestOptionCode(const FrameReader &frame, int32_t messageOffset);

// Writes the detail text of an option (empty for codes without a text),
// reading its value from the frame.
void WriteOptionText(const FrameReader &frame, const Option &option, TextBuilder &text);

} // namespace qmx::bootp
