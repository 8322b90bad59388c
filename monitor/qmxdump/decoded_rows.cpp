// decoded_rows.cpp - loading the decoders and the content filter for
// qmxdump's printed rows, and decoding frames into them.
#include "decoded_rows.h"

#include <cstring>
#include <string>

#include "dump_run.h"
#include "shipped_decoders.h"
#include "messages.h"

namespace qmx::dump {

namespace {

// Keeps the last status text, as the monitor's status bar would show it.
class LastStatus final : public StatusSink {
public:
    void ShowStatus(const char *text) override { text_ = text != nullptr ? text : ""; }
    const std::string &text() const { return text_; }

private:
    std::string text_;
};

} // namespace

DecodedRows::DecodedRows(const DumpOptions &options, int outFd, FILE *err)
    : walkStatus_(err), jsonMode_(options.json), switches_(options.switches), out_(outFd) {
    std::string registration;
    if (RegisterShippedDecoders(kMonitorKey, &registration) == ShippedDecoders::Registered)
        Message(err, "qmxdump: %s\n", registration.c_str());
    LastStatus status;
    table_.LoadDecoders(kMonitorKey, &status);
    if (!status.text().empty()) Message(err, "qmxdump: %s\n", status.text().c_str());
    table_.SetStatusSink(&walkStatus_);

    StoreContentFilter(settings_, options.protocol, options.value, options.valueType, options.offset);
    if (options.protocol.empty()) return;
    bool known = false;
    for (int i = 0; i < table_.entryCount() && !known; ++i) known = NamesMatch(table_.entry(i).name, options.protocol);
    if (!known)
        Message(err, "qmxdump: no decoder named \"%s\" is registered, so no rows are shown\n",
                     options.protocol.c_str());
    table_.SetContentFilter(&filter_);
}

DecodedRows::~DecodedRows() { table_.SetContentFilter(nullptr); }

void DecodedRows::Decode(uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame, int32_t rowKey,
                         uint32_t length) {
    if (length == 0) length = static_cast<uint32_t>(frame.size());
    if (replay_) {
        replay_->BeginFrame(sequence, timestamp, length);
        DecodeInto(*replay_, sequence, timestamp, frame, rowKey);
        replay_->EndFrame();
    } else if (!jsonMode_) {
        DecodeInto(printer_, sequence, timestamp, frame, rowKey);
    } else {
        json_.BeginFrame(sequence, timestamp, length);
        DecodeInto(json_, sequence, timestamp, frame, rowKey);
        json_.EndFrame();
    }
}

void DecodedRows::UseFormattingThread() {
    // A row costs about as much to copy into the tree printer's buffer as to
    // record, and recorded rows then cross to another core's cache: measured
    // slower. JSON, with its escaping and name/value splitting, gains.
    if (!jsonMode_) return;
    out_.Flush();
    replay_.emplace(json_, out_);
}

void DecodedRows::DecodeInto(RowSink &sink, uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame,
                             int32_t rowKey) {
    table_.DecodeFrame(sink, switches_, sequence, timestamp, frame.data(), static_cast<int32_t>(frame.size()),
                       rowKey);
}

int DecodedRows::ReportNoDecoders(FILE *err) {
    Message(err, "qmxdump: no decoder could be loaded, so no frame can be decoded; %s\n",
                 HowToRegisterDecoders().c_str());
    return kExitFile;
}

int DecodedRows::Finish(FILE *err) {
    if (replay_) replay_->Finish();
    if (out_.Flush()) return kExitOk;
    Message(err, "qmxdump: cannot write the output: %s\n", std::strerror(out_.error()));
    return kExitFile;
}

} // namespace qmx::dump
