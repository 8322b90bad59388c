// rpc_message_fuzz.cpp - fuzz target: one ONC RPC message, as a UDP
// datagram reaches the runtime. It is served as a request by the port
// mapper (the runtime's request path and mapperd's procedures), read as a
// reply the way a client reads one, and decoded as each port mapper type
// from memory streams; the types that decode must encode back to the same
// bytes.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "kvrpc.h"
#include "port_mapper_memory.h"
#include "rpc_message.h"
#include "xdr_internal.h"

namespace {

using kvrpc::XDR;
using zephrane::fuzz::Require;

// Procedure arguments and results of CALLIT as plain bytes: decoding takes
// all the bytes of the stream it is given.
kvrpc::bool_t XdrAllBytes(XDR *xdrs, std::vector<char> *bytes) {
    if (xdrs->x_op != kvrpc::XDR_DECODE) return xdrs->x_op == kvrpc::XDR_FREE;
    kvrpc::u_int count = 0;
    if (!kvrpc::xdr_bytes_avail(xdrs, &count)) return 0;
    bytes->resize(count);
    return xdrs->x_ops->x_getbytes(xdrs, bytes->data(), count);
}
constexpr auto kAllBytes = kvrpc::xdr_proc<XdrAllBytes>;

kvrpc::bool_t XdrText(XDR *xdrs, char **text) { return kvrpc::xdr_string(xdrs, text, 1024); }

kvrpc::bool_t XdrOptionalMapping(XDR *xdrs, kvrpc::pmap **mapping) {
    return kvrpc::xdr_pointer(xdrs, reinterpret_cast<char **>(mapping), sizeof(kvrpc::pmap),
                              kvrpc::xdr_proc<kvrpc::xdr_pmap>);
}

// Encodes `object` with proc and compares with the bytes a decode consumed.
template <typename T>
void RequireSameEncoding(kvrpc::bool_t (*proc)(XDR *, T *), T *object, std::span<const uint8_t> consumed,
                         const char *what) {
    std::vector<uint8_t> out(consumed.size() + 64);
    XDR encoder;
    kvrpc::xdrmem_create(&encoder, reinterpret_cast<char *>(out.data()), static_cast<kvrpc::u_int>(out.size()),
                         kvrpc::XDR_ENCODE);
    Require(proc(&encoder, object) == 1, what);
    out.resize(out.size() - encoder.x_handy);
    Require(std::equal(out.begin(), out.end(), consumed.begin(), consumed.end()), what);
}

std::span<const uint8_t> Consumed(std::span<const uint8_t> input, const XDR &decoder) {
    return input.first(input.size() - decoder.x_handy);
}

// A client's reading of a reply: the xid, the reply header, then the results
// of the procedures that have results.
void ReadAsReply(std::span<const uint8_t> message) {
    XDR decoder;
    kvrpc::detail::DecodeFrom(&decoder, message);
    kvrpc::u_int xid = 0;
    if (!kvrpc::xdr_u_int(&decoder, &xid) || kvrpc::detail::DecodeReplyAfterXid(&decoder) != kvrpc::RPC_SUCCESS) return;

    XDR results = decoder;
    kvrpc::u_int port = 0;
    kvrpc::xdr_u_int(&results, &port);

    results = decoder;
    kvrpc::pmaplist *list = nullptr;
    kvrpc::xdr_pmaplist(&results, &list);
    kvrpc::xdr_free(kvrpc::xdr_proc<kvrpc::xdr_pmaplist>, &list);
    Require(list == nullptr, "xdr_free left a list behind");

    results = decoder;
    std::vector<char> bytes;
    kvrpc::rmtcallres callit{0, 0, &bytes, kAllBytes};
    if (kvrpc::xdr_rmtcallres(&results, &callit)) Require(callit.resultslen == bytes.size(), "CALLIT results of another length");
}

// The argument types of the port mapper's procedures and the primitives
// under them, each decoded from the start of the message.
void ReadAsArguments(std::span<const uint8_t> input) {
    {
        XDR decoder;
        kvrpc::detail::DecodeFrom(&decoder, input);
        kvrpc::pmap mapping{};
        if (kvrpc::xdr_pmap(&decoder, &mapping))
            RequireSameEncoding(kvrpc::xdr_pmap, &mapping, Consumed(input, decoder), "a mapping encodes otherwise");
    }
    {
        XDR decoder;
        kvrpc::detail::DecodeFrom(&decoder, input);
        kvrpc::pmaplist *list = nullptr;
        if (kvrpc::xdr_pmaplist(&decoder, &list))
            RequireSameEncoding(kvrpc::xdr_pmaplist, &list, Consumed(input, decoder), "a mapping list encodes otherwise");
        kvrpc::xdr_free(kvrpc::xdr_proc<kvrpc::xdr_pmaplist>, &list);
    }
    {
        XDR decoder;
        kvrpc::detail::DecodeFrom(&decoder, input);
        std::vector<char> bytes;
        kvrpc::rmtcallargs call{0, 0, 0, 0, &bytes, kAllBytes};
        if (kvrpc::xdr_rmtcall_args(&decoder, &call)) Require(call.arglen == bytes.size(), "CALLIT arguments of another length");
    }
    {
        XDR decoder;
        kvrpc::detail::DecodeFrom(&decoder, input);
        char *text = nullptr;
        if (XdrText(&decoder, &text)) Require(text != nullptr, "a decoded string without its text");
        kvrpc::xdr_free(kvrpc::xdr_proc<XdrText>, &text);
        Require(text == nullptr, "xdr_free left a string behind");
    }
    {
        XDR decoder;
        kvrpc::detail::DecodeFrom(&decoder, input);
        kvrpc::pmap *optional = nullptr;
        if (XdrOptionalMapping(&decoder, &optional))
            RequireSameEncoding(XdrOptionalMapping, &optional, Consumed(input, decoder),
                                "an optional mapping encodes otherwise");
        kvrpc::xdr_free(kvrpc::xdr_proc<XdrOptionalMapping>, &optional);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::span<const uint8_t> message(data, size);
    {
        zephrane::fuzz::PortMapperInMemory mapper;
        mapper.Serve(message);
    }
    ReadAsReply(message);
    ReadAsArguments(message);
    return 0;
}
