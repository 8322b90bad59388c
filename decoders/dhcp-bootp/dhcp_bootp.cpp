// dhcp_bootp.cpp - qpddhcp and qpdbtp: one decoder for the DHCP/BOOTP
// message on UDP ports 67 and 68, built twice. The builds differ only in
// their name, the first word of the summary and which side of the variant
// test they take: a message whose largest option code is 50 or more is DHCP,
// any other BOOTP, and each build leaves the other's messages to its sibling.
// QMX_BUILD_DHCP or QMX_BUILD_BOOTP selects the build.
#include "address_text.h"
#include "bootp_options.h"
#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "text_payload.h"

namespace {

namespace bootp = qmx::bootp;

constexpr uint32_t kMaxDetailLines = 20;
constexpr uint8_t kServerPort[] = {0x00, 0x43}; // 67
constexpr uint8_t kClientPort[] = {0x00, 0x44}; // 68

// The build's name, summary format, variant and entry names (their tags
// are DHCP and BOOTP).
#if defined(QMX_BUILD_DHCP)
constexpr bool kDhcpBuild = true;
constexpr char kName[] = "DHCP - Dynamic Host Configuration Protocol";
#define QMX_BOOTP_SUMMARY_FORMAT "DHCP  opcode: %u - %s  client IP: " QMX_IP_FORMAT "  server IP: " QMX_IP_FORMAT
#define QMX_BOOTP_SUMMARY_ENTRY QmxParseSummaryDHCP
#define QMX_BOOTP_DETAILS_ENTRY QmxParseDetailsDHCP
#elif defined(QMX_BUILD_BOOTP)
constexpr bool kDhcpBuild = false;
constexpr char kName[] = "BOOTP - Bootstrap Protocol";
#define QMX_BOOTP_SUMMARY_FORMAT "BOOTP  opcode: %u - %s  client IP: " QMX_IP_FORMAT "  server IP: " QMX_IP_FORMAT
#define QMX_BOOTP_SUMMARY_ENTRY QmxParseSummaryBOOTP
#define QMX_BOOTP_DETAILS_ENTRY QmxParseDetailsBOOTP
#else
#error "define QMX_BUILD_DHCP or QMX_BUILD_BOOTP"
#endif

// Registration calls answered so far.
int registrationCalls = 0;

// True when the message belongs to the sibling build.
bool IsOtherVariant(const qmx::FrameReader &frame, int32_t offset) {
    bool dhcp = bootp::LargestOptionCode(frame, offset) >= bootp::kFirstDhcpCode;
    return dhcp != kDhcpBuild;
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QMX_BOOTP_SUMMARY_ENTRY(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                     SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    if (IsOtherVariant(reader, offset)) return PARSE_NOT_VARIANT;
    // Too short to hold the fields the summary shows: not a message.
    if (!reader.has(offset, bootp::kSummaryFieldsEnd)) return PARSE_REJECTED;
    uint8_t opcode = *reader.u8(offset + bootp::kOpcodeAt);
    qmx::BeginSummary(result, offset);
    result->headerLength = reader.remaining(offset);
    // The fields tested above hold both addresses.
    auto client = reader.bytes(offset + bootp::kClientAddressAt, 4);
    auto server = reader.bytes(offset + bootp::kServerAddressAt, 4);
    qmx::SetSummary(result, QMX_BOOTP_SUMMARY_FORMAT, opcode, opcode == 1 ? "request" : "reply", QMX_IP_ARGS(client),
                    QMX_IP_ARGS(server));
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QMX_BOOTP_DETAILS_ENTRY(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                     DetailLine **lines, int32_t *count) {
    if (ParseStatus status = qmx::CheckDetailCapacity(count, kMaxDetailLines); status != PARSE_OK) return status;
    qmx::FrameReader reader(frame, frameLength);
    if (IsOtherVariant(reader, offset)) return PARSE_NOT_VARIANT;
    qmx::LineBuilder builder(lines, kMaxDetailLines);
    bootp::OptionWalk walk(reader, offset);
    while (!builder.full()) {
        std::optional<bootp::Option> option = walk.next();
        if (!option) break;
        char text[QMX_TEXT_SIZE];
        qmx::TextBuilder optionText(text);
        bootp::WriteOptionText(reader, *option, optionText);
        builder.add(static_cast<int32_t>(option->start), option->size, "%s", text);
    }
    *count = builder.count();
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kDeclarations[] = {
        {kName, QMX_LEVEL_APPLICATION, kServerPort, QMX_KEYSPACE_UDP_PORT, kMaxDetailLines, QMX_BOOTP_SUMMARY_ENTRY,
         QMX_BOOTP_DETAILS_ENTRY},
        {kName, QMX_LEVEL_APPLICATION, kClientPort, QMX_KEYSPACE_UDP_PORT, kMaxDetailLines, QMX_BOOTP_SUMMARY_ENTRY,
         QMX_BOOTP_DETAILS_ENTRY},
    };
    return qmx::RegisterInTurn(reg, kDeclarations, &registrationCalls);
}
