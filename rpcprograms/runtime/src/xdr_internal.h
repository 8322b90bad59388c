// xdr_internal.h - stream helpers shared inside the runtime: decoding over
// constant bytes, the encoded size of an object, the record stream's output
// control used by the TCP service transport.
#pragma once

#include <cstdint>
#include <span>

#include "kvrpc.h"

namespace kvrpc::detail {

// A decoding memory stream over bytes the stream never writes.
void DecodeFrom(XDR *xdrs, std::span<const uint8_t> bytes);

// The number of bytes proc writes for *objp; false when encoding fails.
bool EncodedSize(xdrproc_t proc, void *objp, u_int *size);

// Drops what a record stream holds of the record being encoded (after a
// failed encode, so that no half record reaches the peer).
void RecordDiscardOutput(XDR *xdrs);

} // namespace kvrpc::detail
