// ethernet.cpp - qpdetnt: the Ethernet II decoder, the first layer of every
// frame. It names the frame's type field as the next layer's key and has no
// detail lines.
#include "address_text.h"
#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"

namespace {

constexpr int32_t kHeaderLength = 14;
constexpr int32_t kTypeAt = 12;

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryEthernet(const uint8_t *frame, int32_t frameLength,
                                                     int32_t offset, SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    qmx::BeginSummary(result, offset);
    auto destination = reader.bytes(offset, 6);
    auto source = reader.bytes(offset + 6, 6);
    auto type = reader.u16be(offset + kTypeAt);
    if (type) {
        result->headerLength = kHeaderLength;
        qmx::SetNextKey(result, reader.bytes(offset + kTypeAt, 2), QMX_KEYSPACE_ETHERNET);
        qmx::SetSummary(result, "  " QMX_MAC_FORMAT "  " QMX_MAC_FORMAT "  %04X", QMX_MAC_ARGS(destination),
                        QMX_MAC_ARGS(source), *type);
        return PARSE_OK;
    }
    // A runt frame: it still gets its row, with the addresses it holds, and
    // the chain ends with it.
    result->headerLength = reader.remaining(offset);
    if (!source.empty())
        qmx::SetSummary(result, "  " QMX_MAC_FORMAT "  " QMX_MAC_FORMAT, QMX_MAC_ARGS(destination),
                        QMX_MAC_ARGS(source));
    else if (!destination.empty())
        qmx::SetSummary(result, "  " QMX_MAC_FORMAT, QMX_MAC_ARGS(destination));
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsEthernet(const uint8_t *, int32_t, int32_t, DetailLine **,
                                                     int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, 0); status != PARSE_OK) return status;
    *count = 0;
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kEthernet{
        "Ethernet - Ethernet Protocol", QMX_LEVEL_LINK, {}, {}, 0, QmxParseSummaryEthernet,
        QmxParseDetailsEthernet};
    return qmx::RegisterOnly(reg, kEthernet);
}
