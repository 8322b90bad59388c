// http.cpp - qpdhttp: HTTP on TCP port 80. The summary shows the printable
// bytes of the first line; the details show the request or status line and
// the header lines, and a body that is not text as one "<binary data>" line.
#include "declarations.h"
#include "decoder_support.h"
#include "frame_reader.h"
#include "text_payload.h"

namespace {

constexpr uint32_t kMaxDetailLines = 20;
constexpr int32_t kSummaryExamined = 249;
constexpr int32_t kLineExamined = QMX_TEXT_SIZE - 1;
constexpr uint8_t kHttpPort[] = {0x00, 0x50}; // 80
constexpr char kTab = '\t';

// What one look at a line found: the bytes examined before its end, and how
// many of them were kept as text or dropped.
struct LineScan {
    int32_t examined = 0;
    int32_t kept = 0;
    int32_t dropped = 0;
    bool binary() const { return dropped > kept; }
};

// Examines up to max bytes from pos before a carriage return or line feed,
// writing the printable ones (and, with tabs, a tab as a blank) to text.
// Printable runs are appended whole, the bytes between them one by one.
LineScan ScanLine(const qmx::FrameReader &frame, int64_t pos, int32_t max, bool keepTabs, qmx::TextBuilder &text) {
    std::string_view line = qmx::TextUntil(frame, pos, max, "\r\n");
    LineScan scan;
    scan.examined = static_cast<int32_t>(line.size());
    while (!line.empty()) {
        size_t run = qmx::PrintableRun(line);
        text.append(line.substr(0, run));
        scan.kept += static_cast<int32_t>(run);
        if (run == line.size()) break;
        if (keepTabs && line[run] == kTab) {
            text.push(' ');
            ++scan.kept;
        } else {
            ++scan.dropped;
        }
        line.remove_prefix(run + 1);
    }
    return scan;
}

} // namespace

QMX_PLUGIN_EXPORT ParseStatus QmxParseSummaryHTTP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 SummaryResult *result) {
    qmx::FrameReader reader(frame, frameLength);
    if (!qmx::BeginPayloadSummary(result, reader, offset, "HTTP  <null>")) return PARSE_OK;
    char line[QMX_TEXT_SIZE];
    qmx::TextBuilder kept(line);
    LineScan scan = ScanLine(reader, offset, kSummaryExamined, false, kept);
    qmx::SetSummary(result, "HTTP  %s", scan.binary() ? "<binary data>" : line);
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QmxParseDetailsHTTP(const uint8_t *frame, int32_t frameLength, int32_t offset,
                                                 DetailLine **lines, int32_t *count) {
    qmx::FrameReader reader(frame, frameLength);
    if (ParseStatus status = qmx::CheckPayloadDetails(reader, offset, count, kMaxDetailLines); status != PARSE_OK)
        return status;
    qmx::LineBuilder builder(lines, kMaxDetailLines);
    int64_t pos = offset;
    while (reader.has(pos, 1) && !builder.full()) {
        char line[QMX_TEXT_SIZE];
        qmx::TextBuilder text(line);
        LineScan scan = ScanLine(reader, pos, kLineExamined, true, text);
        if (scan.binary()) {
            // The rest is a body that is not text: one line covers all of it.
            builder.add(static_cast<int32_t>(pos), reader.remaining(pos), "<binary data>");
            break;
        }
        int64_t next = qmx::SkipLineEnds(reader, pos + scan.examined);
        builder.add(static_cast<int32_t>(pos), static_cast<int32_t>(next - pos), "%s", line);
        pos = next;
    }
    *count = builder.count() == 1 ? 0 : builder.count();
    return PARSE_OK;
}

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg) {
    static constexpr qmx::Declaration kHttp{"HTTP - HyperText Transfer Protocol", QMX_LEVEL_APPLICATION, kHttpPort,
                                            QMX_KEYSPACE_TCP_PORT, kMaxDetailLines, QmxParseSummaryHTTP,
                                            QmxParseDetailsHTTP};
    return qmx::RegisterOnly(reg, kHttp);
}
