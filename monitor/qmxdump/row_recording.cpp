// row_recording.cpp - recording the chain's row calls and replaying them
// into the JSON lines on the formatting thread.
#include "row_recording.h"

#include <cstring>

namespace qmx::dump {

namespace {

// Blocks going round, and their size: large, so that the threads meet
// seldom.
constexpr size_t kBlocks = 4;
constexpr size_t kBlockSize = 1024 * 1024;
// The most one event takes: its kind, four words and two texts of at most
// QMX_TEXT_SIZE bytes with their lengths.
constexpr size_t kMaxEvent = 1 + 16 + 2 * (2 + QMX_TEXT_SIZE);

uint8_t *PutWord(uint8_t *p, uint32_t v) {
    std::memcpy(p, &v, 4);
    return p + 4;
}

uint8_t *PutText(uint8_t *p, const char *text) {
    const uint16_t n = text != nullptr ? static_cast<uint16_t>(strnlen(text, QMX_TEXT_SIZE - 1)) : 0;
    std::memcpy(p, &n, 2);
    if (n > 0) std::memcpy(p + 2, text, n);
    return p + 2 + n;
}

// Reads what PutWord and PutText wrote; the texts come back terminated in
// the caller's buffer.
struct EventReader {
    const uint8_t *p;
    uint32_t Word() {
        uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    const char *Text(char (&buffer)[QMX_TEXT_SIZE]) {
        uint16_t n;
        std::memcpy(&n, p, 2);
        std::memcpy(buffer, p + 2, n);
        buffer[n] = '\0';
        p += 2 + n;
        return buffer;
    }
};

} // namespace

RowReplay::RowReplay(JsonRows &json, TextOutput &out) : json_(json), out_(out), pool_(kBlocks) {
    for (Block &block : pool_) block.bytes = std::make_unique_for_overwrite<uint8_t[]>(kBlockSize);
    current_ = round_.TakeFree();
    thread_ = std::thread([this] {
        while (Block *block = round_.TakeFull()) {
            if (!failed()) Replay(*block);
            if (out_.failed()) failed_.store(true, std::memory_order_relaxed);
            block->used = 0;
            round_.GiveBack(block);
        }
    });
}

RowReplay::~RowReplay() { Finish(); }

void RowReplay::Finish() {
    if (finished_) return;
    finished_ = true;
    round_.HandOn(current_);
    round_.Close();
    thread_.join();
}

uint8_t *RowReplay::Room(size_t n) {
    if (kBlockSize - current_->used < n) {
        round_.HandOn(current_);
        current_ = round_.TakeFree();
    }
    return current_->bytes.get() + current_->used;
}

void RowReplay::BeginFrame(uint32_t sequence, uint32_t timestamp, uint32_t length) {
    uint8_t *start = Room(kMaxEvent);
    uint8_t *p = start;
    *p++ = kFrame;
    p = PutWord(PutWord(PutWord(p, sequence), timestamp), length);
    current_->used += static_cast<size_t>(p - start);
}

void RowReplay::EndFrame() {
    *Room(1) = kFrameEnd;
    current_->used += 1;
}

RowHandle RowReplay::InsertRow(RowHandle parent, const char *text, int image, int32_t itemData) {
    uint8_t *start = Room(kMaxEvent);
    uint8_t *p = start;
    *p++ = kRow;
    p = PutWord(PutWord(PutWord(p, static_cast<uint32_t>(parent)), static_cast<uint32_t>(image)),
                static_cast<uint32_t>(itemData));
    p = PutText(p, text);
    current_->used += static_cast<size_t>(p - start);
    return parent == kNoRow ? 1 : parent + 1;
}

void RowReplay::LayerShown(const char *decoder, int level, int32_t offset, int32_t headerLength,
                           const char *summary) {
    uint8_t *start = Room(kMaxEvent);
    uint8_t *p = start;
    *p++ = kLayer;
    p = PutWord(PutWord(PutWord(p, static_cast<uint32_t>(level)), static_cast<uint32_t>(offset)),
                static_cast<uint32_t>(headerLength));
    p = PutText(PutText(p, decoder), summary);
    current_->used += static_cast<size_t>(p - start);
}

void RowReplay::Replay(const Block &block) {
    char first[QMX_TEXT_SIZE], second[QMX_TEXT_SIZE];
    EventReader in{block.bytes.get()};
    const uint8_t *end = block.bytes.get() + block.used;
    while (in.p < end) {
        const uint8_t kind = *in.p++;
        switch (kind) {
        case kFrame: {
            const uint32_t sequence = in.Word(), timestamp = in.Word(), length = in.Word();
            json_.BeginFrame(sequence, timestamp, length);
            break;
        }
        case kFrameEnd:
            json_.EndFrame();
            break;
        case kRow: {
            const auto parent = static_cast<RowHandle>(in.Word());
            const auto image = static_cast<int>(in.Word());
            const auto itemData = static_cast<int32_t>(in.Word());
            json_.InsertRow(parent, in.Text(first), image, itemData);
            break;
        }
        default: {  // kLayer
            const auto level = static_cast<int>(in.Word());
            const auto offset = static_cast<int32_t>(in.Word());
            const auto headerLength = static_cast<int32_t>(in.Word());
            const char *decoder = in.Text(first);
            json_.LayerShown(decoder, level, offset, headerLength, in.Text(second));
            break;
        }
        }
    }
}

} // namespace qmx::dump
