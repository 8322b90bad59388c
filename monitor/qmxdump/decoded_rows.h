// decoded_rows.h - qmxdump's printed form of frames: the monitor's decoders
// loaded from the registry, the content filter of the options, and the tree
// printer that the decode chain writes rows into. Shared by the run over a
// file and the live capture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

#include "content_filter.h"
#include "dump_options.h"
#include "json_rows.h"
#include "parser_table.h"
#include "row_recording.h"
#include "text_output.h"

namespace qmx::dump {

class DecodedRows {
public:
    // Registers the shipped decoders when the registry lists none (first
    // start), loads the decoders as the monitor does and sets the options'
    // content filter; the last status text of the loading, and a protocol
    // that no decoder has, are reported on err.
    DecodedRows(const DumpOptions &options, int outFd, FILE *err);
    ~DecodedRows();
    DecodedRows(const DecodedRows &) = delete;
    DecodedRows &operator=(const DecodedRows &) = delete;

    // Decodes one frame into printed rows (or, with --json, one JSON line;
    // length is the frame's length as recorded, 0 for frame.size()); the
    // walk runs under the table's lock, whichever thread calls.
    void Decode(uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame, int32_t rowKey,
                uint32_t length = 0);
    // The zero of the time stamps, for the JSON times.
    void SetMidnight(time_t midnight) { json_.SetMidnight(midnight); }
    // From now on JSON lines are formatted and written by a thread of their
    // own (the decoding stays on the calling thread); rows stay where they
    // are decoded.
    void UseFormattingThread();
    // The same rows into another sink (the printed listing's row store).
    void DecodeInto(RowSink &sink, uint32_t sequence, uint32_t timestamp, std::span<const uint8_t> frame,
                    int32_t rowKey);
    // Writes what is buffered; false once any write has failed.
    bool Flush() { return out_.Flush(); }
    bool failed() const { return replay_ ? replay_->failed() : out_.failed(); }
    // Flushes, and reports a failed output on err. kExitOk or kExitFile.
    int Finish(FILE *err);
    // No decoder could be loaded: every frame would decode into nothing.
    // Reports it, with how to register the decoders; kExitFile.
    bool noDecoders() const { return table_.entryCount() == 0; }
    static int ReportNoDecoders(FILE *err);

private:
    // Prints what the walks report (a decoder that makes no progress) as it
    // happens, on whichever thread decodes.
    class WalkStatus final : public StatusSink {
    public:
        explicit WalkStatus(FILE *err) : err_(err) {}
        void ShowStatus(const char *text) override { std::fprintf(err_, "qmxdump: %s\n", text); }

    private:
        FILE *err_;
    };

    WalkStatus walkStatus_;
    bool jsonMode_;
    ViewSwitches switches_;
    FilterSettings settings_{};
    ContentFilter filter_{settings_};
    ParserTable table_;
    TextOutput out_;
    TreePrinter printer_{out_};
    JsonRows json_{out_};
    // Declared after the sink it replays into, so that it ends first.
    std::optional<RowReplay> replay_;
};

} // namespace qmx::dump
