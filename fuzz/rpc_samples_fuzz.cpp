// rpc_samples_fuzz.cpp - fuzz target: one message for the sample RPC
// programs. It is served as a request by the DIRLIST and TIME dispatch
// routines (through the runtime's request path, over a transport that keeps
// replies in memory), and decoded from the start as a Query, a Listing and
// a TimeOfDay; whatever decodes must encode to bytes that decode to it again.
#include <vector>

#include "dirlist_protocol.h"
#include "dirlist_service.h"
#include "fuzz_support.h"
#include "kvrpc.h"
#include "port_mapper_memory.h"
#include "rpc_message.h"
#include "time_protocol.h"
#include "time_service.h"
#include "xdr_internal.h"

namespace {

using kvrpc::XDR;
using zephrane::fuzz::Require;
namespace dirlist = zephrane::dirlist;
namespace timeprog = zephrane::timeprog;

// Both programs served on one in-memory transport, registered once for the
// process as the servers do at their start (no port mapper).
zephrane::fuzz::MemoryTransport &SampleTransport() {
    static zephrane::fuzz::MemoryTransport transport;
    static const bool registered =
        kvrpc::svc_register(&transport.handle, dirlist::DIRLIST_PROG, dirlist::DIRLIST_VERS, dirlist::DirlistDispatch,
                            0) == 1 &&
        kvrpc::svc_register(&transport.handle, timeprog::TIMEPROG, timeprog::TIMEVERS, timeprog::TimeDispatch, 0) == 1;
    Require(registered, "the sample programs could not be registered");
    return transport;
}

// The reply's results decode as the procedure's result type.
void CheckReply(const std::vector<uint8_t> &reply, uint32_t xid) {
    XDR decoder;
    kvrpc::detail::DecodeFrom(&decoder, reply);
    kvrpc::u_int replyXid = 0;
    Require(kvrpc::xdr_u_int(&decoder, &replyXid) == 1 && replyXid == xid, "a reply without the request's xid");
    const kvrpc::clnt_stat status = kvrpc::detail::DecodeReplyAfterXid(&decoder);
    Require(status != kvrpc::RPC_CANTDECODERES, "a reply a client cannot decode");
    if (status != kvrpc::RPC_SUCCESS || decoder.x_handy == 0) return; // an error reply, or NULL's empty result
    XDR asListing = decoder;
    dirlist::Listing listing{};
    XDR asTime = decoder;
    timeprog::TimeOfDay time{};
    const bool decodes = dirlist::xdr_listing(&asListing, &listing) == 1 || timeprog::xdr_timeofday(&asTime, &time) == 1;
    kvrpc::xdr_free(dirlist::kXdrListing, &listing);
    Require(decodes, "a result that decodes as neither a Listing nor a TimeOfDay");
}

void Serve(std::span<const uint8_t> message) {
    zephrane::fuzz::MemoryTransport &transport = SampleTransport();
    transport.replies.clear();
    kvrpc::detail::HandleRequest(transport, message);
    Require(transport.replies.size() <= 1, "one request got several replies");
    for (const std::vector<uint8_t> &reply : transport.replies) CheckReply(reply, transport.xid);
}

std::vector<uint8_t> Encoded(kvrpc::xdrproc_t proc, void *object, size_t room, const char *what) {
    std::vector<uint8_t> out(room);
    XDR encoder;
    kvrpc::xdrmem_create(&encoder, reinterpret_cast<char *>(out.data()), static_cast<kvrpc::u_int>(out.size()),
                         kvrpc::XDR_ENCODE);
    Require(proc(&encoder, object) == 1, what);
    out.resize(out.size() - encoder.x_handy);
    return out;
}

// Decodes `object` from the start of the input; when it decodes, its
// encoding decodes again, whole, to an object with the same encoding. (The
// input's own bytes may differ: padding, and text after a NUL in a string.)
template <typename T> void RoundTrip(std::span<const uint8_t> input, kvrpc::xdrproc_t proc, T *object, const char *what) {
    XDR decoder;
    kvrpc::detail::DecodeFrom(&decoder, input);
    if (proc(&decoder, object)) {
        const size_t consumed = input.size() - decoder.x_handy;
        const std::vector<uint8_t> once = Encoded(proc, object, consumed + 64, what);
        Require(once.size() <= consumed, what);
        T again{};
        XDR redecoder;
        kvrpc::detail::DecodeFrom(&redecoder, once);
        Require(proc(&redecoder, &again) == 1 && redecoder.x_handy == 0, what);
        Require(Encoded(proc, &again, once.size() + 64, what) == once, what);
        kvrpc::xdr_free(proc, &again);
    }
    kvrpc::xdr_free(proc, object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    Serve(input);
    dirlist::Query query{};
    RoundTrip(input, dirlist::kXdrQuery, &query, "a Query encodes otherwise");
    Require(query.path == nullptr, "xdr_free left a path behind");
    dirlist::Listing listing{};
    RoundTrip(input, dirlist::kXdrListing, &listing, "a Listing encodes otherwise");
    Require(listing.first == nullptr, "xdr_free left entries behind");
    timeprog::TimeOfDay time{};
    RoundTrip(input, timeprog::kXdrTimeOfDay, &time, "a TimeOfDay encodes otherwise");
    return 0;
}
