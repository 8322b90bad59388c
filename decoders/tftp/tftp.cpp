// tftp.cpp - qpdtftp: TFTP on UDP port 69 (and, through the UDP decoder's
// port table, on the ports a transfer moves to). The summary names the
// opcode and its fields; the layer length covers the header the opcode
// defines. There are no detail lines.
#include <algorithm>
#include <string_view>

#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "text_payload.h"

namespace {

constexpr uint8_t kTftpPort[] = {0x00, 0x45}; // 69

enum Opcode : uint16_t { kReadRequest = 1, kWriteRequest = 2, kData = 3, kAck = 4, kError = 5 };

struct OpcodeName {
    uint16_t opcode;
    const char *name;
};
constexpr OpcodeName kOpcodeNames[] = {
    {kReadRequest, "RRQ"}, {kWriteRequest, "WRQ"}, {kData, "data"}, {kAck, "ACK"}, {kError, "error"},
};

const char *NameOf(uint16_t opcode) {
    for (const OpcodeName &entry : kOpcodeNames)
        if (entry.opcode == opcode) return entry.name;
    return nullptr;
}

// A NUL-terminated string of the message. When the datagram ends before the
// NUL, the text runs to the end of the frame and size counts no NUL.
struct MessageString {
    std::string_view text;
    int32_t size; // bytes taken, with the NUL when present
};

MessageString ReadString(const qmx::FrameReader &frame, int64_t pos) {
    int64_t n = 0;
    for (auto byte = frame.u8(pos); byte && *byte != 0; byte = frame.u8(pos + ++n)) {
    }
    int32_t terminator = frame.has(pos + n, 1) ? 1 : 0;
    return {frame.text(pos, n), static_cast<int32_t>(n) + terminator};
}

// The two printf arguments of a "%.*s" for text (never a null pointer).
int Precision(std::string_view text) { return static_cast<int>(text.size()); }
const char *Chars(std::string_view text) { return text.empty() ? "" : text.data(); }

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryTFTP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    qmx::BeginSummary(result, offset);
    int32_t payloadLength = reader.remaining(offset);
    uint16_t opcode = reader.u16be(offset).value_or(0);
    const char *name = NameOf(opcode);
    qmx::TextBuilder text(result->summary);
    if (name == nullptr) {
        result->headerLength = payloadLength;
        text.appendf("TFTP  opcode: %u - %s  ", 0u, "Unknown");
        return PARSE_OK;
    }
    text.appendf("TFTP  opcode: %u - %s  ", opcode, name);
    int32_t headerLength = payloadLength;
    auto number = reader.u16be(offset + 2); // block number or error code; absent when cut off
    switch (opcode) {
    case kReadRequest:
    case kWriteRequest: {
        MessageString file = ReadString(reader, offset + 2);
        MessageString mode = ReadString(reader, offset + 2 + file.size);
        headerLength = 2 + file.size + mode.size;
        text.appendf("file: %.*s  mode: %.*s", Precision(file.text), Chars(file.text), Precision(mode.text),
                     Chars(mode.text));
        break;
    }
    case kData:
        if (number) text.appendf("block: %u", *number);
        break;
    case kAck:
        headerLength = 4;
        if (number) text.appendf("block: %u", *number);
        break;
    case kError: {
        MessageString message = ReadString(reader, offset + 4);
        headerLength = 4 + message.size;
        if (number) text.appendf("error: %u - %.*s", *number, Precision(message.text), Chars(message.text));
        break;
    }
    }
    // A datagram cut short never gives a layer longer than its payload.
    result->headerLength = std::min(headerLength, payloadLength);
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsTFTP(const uint8_t *, int32_t, int32_t, DetailLine **,
                                                 int32_t *count) {
    *count = 0;
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kTftp{"TFTP - Trivial File Transfer Protocol", QMX_LEVEL_APPLICATION,
                                            kTftpPort, QMX_KEYSPACE_UDP_PORT, 0, QmxParseSummaryTFTP,
                                            QmxParseDetailsTFTP};
    return qmx::RegisterOnly(reg, kTftp);
}
