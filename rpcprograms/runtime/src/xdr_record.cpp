// xdr_record.cpp - the record-marking stream. Encoding collects one record
// and writes it as fragments at xdrrec_endofrecord; decoding reads a whole
// record (bounded by the record limit) before any of it is decoded, so every
// length in it can be checked against what is really there.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <endian.h>

#include "record_marking.h"
#include "xdr_internal.h"

namespace kvrpc {
namespace {

constexpr size_t kReadChunk = 16 * 1024;

struct RecordStream {
    RecordStream(size_t fragmentBytes, size_t recordLimit, void *ioHandle, xdrrec_io_t reader,
                 xdrrec_io_t writer)
        : handle(ioHandle), readit(reader), writeit(writer), fragmentSize(fragmentBytes),
          assembler(recordLimit), chunk(kReadChunk) {}

    void *handle;
    xdrrec_io_t readit;
    xdrrec_io_t writeit;
    size_t fragmentSize;

    std::vector<uint8_t> out; // the record being encoded

    detail::RecordAssembler assembler;
    std::vector<uint8_t> chunk; // bytes read ahead of the assembler
    size_t chunkPos = 0;
    size_t chunkEnd = 0;
    std::vector<uint8_t> record; // the record being decoded
    size_t readPos = 0;
    bool loaded = false;
    bool broken = false; // an oversized record: the stream cannot be followed any more
};

RecordStream &StreamOf(XDR *xdrs) { return *static_cast<RecordStream *>(xdrs->x_private); }

// Makes sure a record is there to decode, reading one if needed.
bool Load(RecordStream &rs) {
    if (rs.loaded) {
        return true;
    }
    while (!rs.broken) {
        if (rs.chunkPos < rs.chunkEnd) {
            size_t used = 0;
            const auto step = rs.assembler.Feed(
                std::span(rs.chunk).subspan(rs.chunkPos, rs.chunkEnd - rs.chunkPos), used);
            rs.chunkPos += used;
            if (step == detail::RecordAssembler::Step::Record) {
                const auto record = rs.assembler.record();
                rs.record.assign(record.begin(), record.end());
                rs.readPos = 0;
                rs.loaded = true;
                return true;
            }
            if (step == detail::RecordAssembler::Step::TooLarge) {
                rs.broken = true;
                break;
            }
            continue;
        }
        const int got = rs.readit(rs.handle, reinterpret_cast<char *>(rs.chunk.data()),
                                  static_cast<int>(rs.chunk.size()));
        if (got <= 0) {
            return false; // end of stream, error or time-out: a later read may go on
        }
        rs.chunkPos = 0;
        rs.chunkEnd = static_cast<size_t>(got);
    }
    return false;
}

bool_t RecGetBytes(XDR *xdrs, char *out, u_int count) {
    RecordStream &rs = StreamOf(xdrs);
    if (!Load(rs) || rs.record.size() - rs.readPos < count) {
        return 0;
    }
    if (count != 0) {
        std::memcpy(out, rs.record.data() + rs.readPos, count);
    }
    rs.readPos += count;
    return 1;
}

bool_t RecGetWord(XDR *xdrs, uint32_t *word) {
    uint32_t raw;
    if (!RecGetBytes(xdrs, reinterpret_cast<char *>(&raw), 4)) {
        return 0;
    }
    *word = be32toh(raw);
    return 1;
}

bool_t RecPutBytes(XDR *xdrs, const char *bytes, u_int count) {
    RecordStream &rs = StreamOf(xdrs);
    rs.out.insert(rs.out.end(), bytes, bytes + count);
    return 1;
}

bool_t RecPutWord(XDR *xdrs, uint32_t word) {
    const uint32_t raw = htobe32(word);
    return RecPutBytes(xdrs, reinterpret_cast<const char *>(&raw), 4);
}

const char *RecInline(XDR *xdrs, u_int count) {
    RecordStream &rs = StreamOf(xdrs);
    if (xdrs->x_op != XDR_DECODE || !Load(rs) || rs.record.size() - rs.readPos < count) {
        return nullptr;
    }
    const char *here = reinterpret_cast<const char *>(rs.record.data() + rs.readPos);
    rs.readPos += count;
    return here;
}

bool_t RecRemaining(XDR *xdrs, u_int *count) {
    RecordStream &rs = StreamOf(xdrs);
    if (!Load(rs)) {
        *count = 0;
        return 1;
    }
    *count = static_cast<u_int>(rs.record.size() - rs.readPos);
    return 1;
}

void RecDestroy(XDR *xdrs) {
    std::unique_ptr<RecordStream> owned(static_cast<RecordStream *>(xdrs->x_private));
    xdrs->x_private = nullptr;
    xdrs->x_ops = nullptr;
}

constexpr xdr_ops kRecordOps = {RecGetWord, RecPutWord,   RecGetBytes, RecPutBytes,
                                RecInline,  RecRemaining, RecDestroy};

bool IsRecordStream(XDR *xdrs) { return xdrs->x_ops == &kRecordOps; }

} // namespace

void xdrrec_create(XDR *xdrs, u_int sendsize, u_int recvsize, void *handle, xdrrec_io_t readit,
                   xdrrec_io_t writeit) {
    *xdrs = XDR{};
    const size_t fragment = sendsize == 0 ? detail::kDefaultFragmentSize : sendsize;
    const size_t limit = recvsize == 0 ? detail::kDefaultClientRecordLimit : recvsize;
    auto stream = std::make_unique<RecordStream>(fragment, limit, handle, readit, writeit);
    xdrs->x_ops = &kRecordOps;
    xdrs->x_private = stream.release(); // owned by the XDR until xdr_destroy
}

bool_t xdrrec_endofrecord(XDR *xdrs) {
    if (!IsRecordStream(xdrs)) {
        return 0;
    }
    RecordStream &rs = StreamOf(xdrs);
    std::vector<uint8_t> framed;
    framed.reserve(rs.out.size() + 4 * (rs.out.size() / rs.fragmentSize + 1));
    detail::AppendRecordFragments(framed, rs.out, rs.fragmentSize, true);
    rs.out.clear();
    size_t sent = 0;
    while (sent < framed.size()) {
        const size_t piece = std::min<size_t>(framed.size() - sent, INT32_MAX);
        const int wrote = rs.writeit(rs.handle, reinterpret_cast<char *>(framed.data() + sent),
                                     static_cast<int>(piece));
        if (wrote <= 0) {
            return 0;
        }
        sent += static_cast<size_t>(wrote);
    }
    return 1;
}

bool_t xdrrec_skiprecord(XDR *xdrs) {
    if (!IsRecordStream(xdrs)) {
        return 0;
    }
    RecordStream &rs = StreamOf(xdrs);
    rs.loaded = false;
    rs.record.clear();
    rs.readPos = 0;
    return rs.broken ? 0 : 1;
}

namespace detail {

void RecordDiscardOutput(XDR *xdrs) {
    if (IsRecordStream(xdrs)) {
        StreamOf(xdrs).out.clear();
    }
}

} // namespace detail
} // namespace kvrpc
