// bootp_options.cpp - the option walk of DHCP/BOOTP messages and the texts
// of their detail lines.
#include "bootp_options.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "address_text.h"

namespace qmx::bootp {

namespace {

constexpr uint8_t kMagicCookie[] = {0x63, 0x82, 0x53, 0x63};

// How an option's value is shown after its label.
enum class Value {
    None,        // the label is the whole text
    Address,     // the first 4 value bytes, "%03u.%03u.%03u.%03u"
    Characters,  // every value byte, as it is
    Seconds,     // the first 4 value bytes, big-endian, signed: "%ld"
    MessageType, // the first value byte, from kMessageTypes
};

struct OptionText {
    uint8_t code;
    const char *label;
    Value value;
};

// Codes not listed here have an empty text. A label with a value is the
// text before the "%s" or "%ld" that shows the value.
constexpr OptionText kOptionTexts[] = {
    {0, "Pad", Value::None},
    {1, "Subnet Mask      : ", Value::Address},
    {6, "Domain name server", Value::None},
    {12, "Host Name        : ", Value::Characters},
    {43, "Vendor Specific Information", Value::None},
    {50, "Requested IP     : ", Value::Address},
    {51, "Lease Time       : ", Value::Seconds},
    {53, "", Value::MessageType},
    {54, "Server           : ", Value::Address},
    {55, "Parameter Request List", Value::None},
    {58, "Renewal time     : ", Value::Seconds},
    {59, "Rebinding time   : ", Value::Seconds},
    {60, "Class ID", Value::None},
    {61, "Client ID", Value::None},
    {255, "End", Value::None},
};

constexpr const char *kMessageTypes[] = {
    "DHCP Message Type: DHCPDISCOVER", "DHCP Message Type: DHCPOFFER", "DHCP Message Type: DHCPREQUEST",
    "DHCP Message Type: DHCPDECLINE",  "DHCP Message Type: DHCPACK",   "DHCP Message Type: DHCPNAK",
    "DHCP Message Type: DHCPRELEASE",
};

const OptionText *FindText(uint8_t code) {
    for (const OptionText &entry : kOptionTexts)
        if (entry.code == code) return &entry;
    return nullptr;
}

// The first n value bytes; empty when the option holds fewer, so that a
// short value shows nothing rather than bytes of the next option.
std::span<const uint8_t> ValueBytes(const FrameReader &frame, const Option &option, int32_t n) {
    return option.valueLength() >= n ? frame.bytes(option.valueAt(), n) : std::span<const uint8_t>{};
}

} // namespace

OptionWalk::OptionWalk(const FrameReader &frame, int32_t messageOffset)
    : frame_(frame), pos_(static_cast<int64_t>(messageOffset) + kOptionsAt),
      done_(!HasMagicCookie(frame, messageOffset)) {}

std::optional<Option> OptionWalk::next() {
    if (done_) return std::nullopt;
    auto code = frame_.u8(pos_);
    if (!code) {
        done_ = true;
        return std::nullopt;
    }
    Option option{*code, pos_, 1};
    if (*code == kEnd) {
        done_ = true;
    } else if (*code != kPad) {
        int32_t available = frame_.remaining(pos_);
        auto length = frame_.u8(pos_ + 1);
        int32_t declared = 2 + length.value_or(0);
        option.size = std::min(length ? declared : 1, available);
        // An option cut off by the frame's end is the last one.
        if (!length || declared > available) done_ = true;
    }
    pos_ += option.size;
    return option;
}

bool HasMagicCookie(const FrameReader &frame, int32_t messageOffset) {
    auto cookie = frame.bytes(static_cast<int64_t>(messageOffset) + kMagicCookieAt, sizeof kMagicCookie);
    return !cookie.empty() && std::equal(cookie.begin(), cookie.end(), kMagicCookie);
}

int LargestOptionCode(const FrameReader &frame, int32_t messageOffset) {
    int largest = 0;
    OptionWalk walk(frame, messageOffset);
    while (auto option = walk.next())
        if (option->code != kPad && option->code != kEnd) largest = std::max<int>(largest, option->code);
    return largest;
}

void WriteOptionText(const FrameReader &frame, const Option &option, TextBuilder &text) {
    const OptionText *entry = FindText(option.code);
    if (entry == nullptr) return;
    text.append(entry->label);
    switch (entry->value) {
    case Value::None:
        break;
    case Value::Address:
        if (auto address = ValueBytes(frame, option, 4); !address.empty())
            text.appendf(QMX_IP_FORMAT, QMX_IP_ARGS(address));
        break;
    case Value::Characters:
        text.append(frame.text(option.valueAt(), option.valueLength()));
        break;
    case Value::Seconds:
        if (!ValueBytes(frame, option, 4).empty())
            text.appendf("%ld", static_cast<long>(static_cast<int32_t>(*frame.u32be(option.valueAt()))));
        break;
    case Value::MessageType: {
        uint8_t type = ValueBytes(frame, option, 1).empty() ? 0 : *frame.u8(option.valueAt());
        if (type >= 1 && type <= std::size(kMessageTypes)) text.append(kMessageTypes[type - 1]);
        break;
    }
    }
}

} // namespace qmx::bootp
