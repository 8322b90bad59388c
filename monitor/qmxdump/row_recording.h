// row_recording.h - the formatting stage of qmxdump's pipeline for JSON: the
// decode chain's calls into a row sink (rows, layers, frame bounds) are
// recorded into blocks on the decoding thread and replayed, in the same
// order, into the JSON lines on a thread of its own, which formats the output
// and writes it. So the decoding thread only copies texts; escaping,
// splitting and writing happen beside it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "frame_pipeline.h"
#include "json_rows.h"
#include "parser_table.h"
#include "text_output.h"

namespace qmx::dump {

class RowReplay final : public RowSink {
public:
    // Replays into json, which writes into out: the replaying thread owns
    // both until Finish.
    RowReplay(JsonRows &json, TextOutput &out);
    ~RowReplay();
    RowReplay(const RowReplay &) = delete;
    RowReplay &operator=(const RowReplay &) = delete;

    // The recording side, on the decoding thread. Handles are those the JSON
    // sink gives: a row's depth plus one.
    void BeginFrame(uint32_t sequence, uint32_t timestamp, uint32_t length);
    void EndFrame();
    RowHandle InsertRow(RowHandle parent, const char *text, int image, int32_t itemData) override;
    void LayerShown(const char *decoder, int level, int32_t offset, int32_t headerLength,
                    const char *summary) override;

    // Once the output has failed (then nothing more is worth decoding).
    bool failed() const { return failed_.load(std::memory_order_relaxed); }
    // Hands on the last block and waits until everything is replayed.
    void Finish();

private:
    // Not zero-filled: a block's pages are touched only as events fill it.
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t used = 0;
    };
    enum Kind : uint8_t { kFrame = 1, kFrameEnd, kRow, kLayer };

    uint8_t *Room(size_t n);
    void Replay(const Block &block);

    JsonRows &json_;
    TextOutput &out_;
    std::vector<Block> pool_;
    BlockRound<Block> round_{pool_};
    Block *current_ = nullptr;  // the block being recorded into; decoding thread only
    std::atomic<bool> failed_{false};  // written by the replaying thread
    bool finished_ = false;
    std::thread thread_;
};

} // namespace qmx::dump
