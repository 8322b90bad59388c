// telnet.cpp - qpdteln: TELNET on TCP port 23. The summary names the
// commands at the start of a segment (IAC sequences, from the command and
// option tables) and then the first line of data; the details show the
// lines of data that a carriage return closes.
#include <span>

#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "text_payload.h"

namespace {

constexpr uint32_t kMaxDetailLines = 20;
constexpr uint8_t kTelnetPort[] = {0x00, 0x17}; // 23

constexpr uint8_t kIac = 255;
constexpr uint8_t kSubnegotiation = 250; // SB; 251 to 254 are WILL, WONT, DO, DONT
constexpr uint8_t kDont = 254;
constexpr uint8_t kTab = 0x09;
constexpr char kPrefix[] = "TELNET  ";
constexpr int64_t kSummaryLimit = QMX_TEXT_SIZE - 1; // 255 characters

struct ByteText {
    uint8_t value;
    const char *text;
};

constexpr ByteText kCommands[] = {
    {254, "DONT "}, {253, "DO "},  {252, "WONT "}, {251, "WILL "}, {250, "SB "},    {249, "GA "},   {248, "EL "},
    {247, "EC "},   {246, "AYT "}, {245, "AO "},   {244, "IP "},   {243, "BRK "},   {242, "DM "},   {241, "NOP "},
    {240, "SE "},   {239, "EOR "}, {238, "ABORT "}, {237, "SUSP "}, {236, "EOF "},
};

constexpr ByteText kOptions[] = {
    {1, "echo "},      {3, "suppress go ahead "}, {5, "status "},           {24, "trm type "},
    {31, "wnd size "}, {32, "trm speed "},        {33, "remote flow ctrl "}, {35, "X display loc "},
    {36, "env vars "}, {39, "new env option "},
};

// The table's text for value, or the value as "%02X ".
void AppendByteText(qmx::TextBuilder &text, std::span<const ByteText> table, uint8_t value) {
    for (const ByteText &entry : table) {
        if (entry.value == value) {
            text.append(entry.text);
            return;
        }
    }
    text.appendf("%02X ", value);
}

// Writes kPrefix and the texts of the commands at the start of the payload
// and returns where the data starts. The walk goes on while the text has
// more than 4 characters of room left, so the summary and the details (which
// throw the text away) always agree on where the data starts.
int64_t DescribeCommands(const qmx::FrameReader &frame, int64_t pos, qmx::TextBuilder &text) {
    text.append(kPrefix);
    while (text.room() > 4 && frame.u8(pos) == kIac) {
        auto command = frame.u8(++pos);
        if (!command) break;
        ++pos;
        AppendByteText(text, kCommands, *command);
        // WILL, WONT, DO, DONT and SB name an option.
        if (*command < kSubnegotiation || *command > kDont) continue;
        auto option = frame.u8(pos);
        if (!option) break;
        ++pos;
        AppendByteText(text, kOptions, *option);
        if (*command != kSubnegotiation) continue;
        // The rest of a subnegotiation is not decoded beyond its first byte.
        auto first = frame.u8(pos);
        if (!first) break;
        ++pos;
        text.appendf("%02X ", *first);
    }
    return pos;
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryTELNET(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                   SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    if (!qmx::BeginPayloadSummary(result, reader, offset, "TELNET  <null>")) return PARSE_OK;
    qmx::TextBuilder text(result->summary);
    int64_t pos = DescribeCommands(reader, offset, text);
    // The data goes on while its position in the payload stays below 255
    // minus the text's length at that moment. Both grow with every byte, so a
    // long first line is cut near the middle of the room that is left.
    for (auto byte = reader.u8(pos); byte && *byte != qmx::kCarriageReturn && *byte != kIac &&
                                     pos - offset < kSummaryLimit - static_cast<int64_t>(text.length());
         byte = reader.u8(++pos))
        text.push(static_cast<char>(*byte));
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsTELNET(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                   DetailLine **lines, int32_t *count) {
    qmx::FrameReader reader(frame, frameLength);
    if (ParseStatus status = qmx::CheckPayloadDetails(reader, offset, count, kMaxDetailLines); status != PARSE_OK)
        return status;
    int32_t payloadLength = reader.remaining(offset);
    char commands[QMX_TEXT_SIZE];
    qmx::TextBuilder commandText(commands);
    int64_t pos = DescribeCommands(reader, offset, commandText);

    qmx::LineBuilder builder(lines, kMaxDetailLines);
    char line[QMX_TEXT_SIZE];
    qmx::TextBuilder text(line);
    for (auto byte = reader.u8(pos); byte && !builder.full(); byte = reader.u8(++pos)) {
        if (*byte == qmx::kCarriageReturn) {
            if (text.length() > 0) builder.add(offset, payloadLength, "%s", line);
            text.clear();
        } else if (*byte == kTab) {
            text.push(' ');
        } else if (*byte != qmx::kLineFeed && *byte != 0) {
            text.push(static_cast<char>(*byte)); // dropped once the line holds 255 characters
        }
    }
    *count = builder.count();
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kTelnet{"Telnet - Telecommunications network protocol",
                                              QMX_LEVEL_APPLICATION, kTelnetPort, QMX_KEYSPACE_TCP_PORT,
                                              kMaxDetailLines, QmxParseSummaryTELNET, QmxParseDetailsTELNET};
    return qmx::RegisterOnly(reg, kTelnet);
}
