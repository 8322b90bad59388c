// rpc_record_fuzz.cpp - fuzz target: the bytes of one TCP connection
// carrying ONC RPC records (record marking). They are rebuilt into records
// as the TCP service transport does, and each record is served by one port
// mapper (so a SET can change what a later DUMP lists); they are read as a
// client reads replies through a record stream, fed in pieces of changing
// sizes; and the records found are written out as fragments and rebuilt to
// the same records.
#include <algorithm>
#include <vector>

#include "fuzz_support.h"
#include "kvrpc.h"
#include "port_mapper_memory.h"
#include "record_marking.h"
#include "rpc_message.h"

namespace {

using kvrpc::XDR;
using kvrpc::detail::RecordAssembler;
using zephrane::fuzz::Require;

// More records than the seeds carry; each one costs a dispatch.
constexpr size_t kRecordLimit = 64;

// The first kRecordLimit records of a stream fed in pieces of `piece` bytes;
// stops at a record beyond the limit, as the service closes the connection
// there.
std::vector<std::vector<uint8_t>> Assemble(std::span<const uint8_t> stream, size_t piece, size_t limit) {
    RecordAssembler assembler(limit);
    std::vector<std::vector<uint8_t>> records;
    while (!stream.empty()) {
        std::span<const uint8_t> input = stream.first(std::min(piece, stream.size()));
        stream = stream.subspan(input.size());
        while (!input.empty()) {
            size_t used = 0;
            const RecordAssembler::Step step = assembler.Feed(input, used);
            Require(used <= input.size(), "the assembler consumed more than it was given");
            input = input.subspan(used);
            if (step == RecordAssembler::Step::TooLarge) return records;
            if (step == RecordAssembler::Step::Record) {
                Require(assembler.record().size() <= limit, "a record beyond the limit");
                records.emplace_back(assembler.record().begin(), assembler.record().end());
                if (records.size() == kRecordLimit) return records;
            } else {
                Require(input.empty(), "the assembler asked for more with bytes left");
            }
        }
    }
    return records;
}

// Hands the stream to a record stream in pieces whose sizes cycle.
struct PiecewiseStream {
    std::span<const uint8_t> rest;
    size_t turn = 0;

    static int Read(void *handle, char *buffer, int length) {
        auto *self = static_cast<PiecewiseStream *>(handle);
        static constexpr size_t kPieces[] = {1, 3, 4, 7, 64, 4096};
        size_t take = std::min({self->rest.size(), static_cast<size_t>(length), kPieces[self->turn++ % std::size(kPieces)]});
        std::copy_n(self->rest.begin(), take, buffer);
        self->rest = self->rest.subspan(take);
        return static_cast<int>(take);
    }
};

// A client's reading of replies, as the TCP client does: the xid, the
// header, the results (here a DUMP list), then on to the next record.
void ReadAsReplies(std::span<const uint8_t> stream) {
    PiecewiseStream source{stream};
    XDR xdrs;
    kvrpc::xdrrec_create(&xdrs, 0, 4096, &source, &PiecewiseStream::Read, nullptr);
    xdrs.x_op = kvrpc::XDR_DECODE;
    for (size_t n = 0; n < kRecordLimit; ++n) {
        kvrpc::u_int xid = 0;
        if (!kvrpc::xdr_u_int(&xdrs, &xid)) break;
        if (kvrpc::detail::DecodeReplyAfterXid(&xdrs) == kvrpc::RPC_SUCCESS) {
            kvrpc::pmaplist *list = nullptr;
            kvrpc::xdr_pmaplist(&xdrs, &list);
            kvrpc::xdr_free(kvrpc::xdr_proc<kvrpc::xdr_pmaplist>, &list);
        }
        kvrpc::u_int left = 0;
        Require(kvrpc::xdr_bytes_avail(&xdrs, &left) == 1 && left <= 4096, "a record stream holds more than its limit");
        if (!kvrpc::xdrrec_skiprecord(&xdrs)) break;
    }
    kvrpc::xdr_destroy(&xdrs);
}

// The records written as fragments of a given size are rebuilt unchanged.
void CheckFraming(const std::vector<std::vector<uint8_t>> &records, size_t fragmentSize) {
    std::vector<uint8_t> stream;
    size_t longest = 0;
    for (const std::vector<uint8_t> &record : records) {
        kvrpc::detail::AppendRecordFragments(stream, record, fragmentSize, true);
        longest = std::max(longest, record.size());
    }
    Require(Assemble(stream, 5, longest) == records, "records written as fragments are rebuilt otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::span<const uint8_t> stream(data, size);
    const std::vector<std::vector<uint8_t>> records =
        Assemble(stream, stream.size(), kvrpc::detail::kDefaultServiceRecordLimit);
    Require(Assemble(stream, 3, kvrpc::detail::kDefaultServiceRecordLimit) == records,
            "records depend on how the stream was cut");
    {
        zephrane::fuzz::PortMapperInMemory mapper;
        for (const std::vector<uint8_t> &record : records) mapper.Serve(record);
    }
    ReadAsReplies(stream);
    CheckFraming(records, 8);
    CheckFraming(records, kvrpc::detail::kDefaultFragmentSize);
    return 0;
}
