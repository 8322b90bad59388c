// xdr_stream.cpp - the memory stream and the sizing stream, and the stream
// calls that work on any kind of stream.
#include <cstring>

#include <endian.h>

#include "xdr_internal.h"

namespace kvrpc {
namespace {

// ---- memory stream: x_base is the next byte, x_handy the bytes left.

bool_t MemGetWord(XDR *xdrs, uint32_t *word) {
    if (xdrs->x_handy < 4) {
        return 0;
    }
    uint32_t raw;
    std::memcpy(&raw, xdrs->x_base, 4);
    *word = be32toh(raw);
    xdrs->x_base += 4;
    xdrs->x_handy -= 4;
    return 1;
}

bool_t MemPutWord(XDR *xdrs, uint32_t word) {
    if (xdrs->x_handy < 4) {
        return 0;
    }
    const uint32_t raw = htobe32(word);
    std::memcpy(xdrs->x_base, &raw, 4);
    xdrs->x_base += 4;
    xdrs->x_handy -= 4;
    return 1;
}

bool_t MemGetBytes(XDR *xdrs, char *out, u_int count) {
    if (xdrs->x_handy < count) {
        return 0;
    }
    if (count != 0) {
        std::memcpy(out, xdrs->x_base, count);
    }
    xdrs->x_base += count;
    xdrs->x_handy -= count;
    return 1;
}

bool_t MemPutBytes(XDR *xdrs, const char *bytes, u_int count) {
    if (xdrs->x_handy < count) {
        return 0;
    }
    if (count != 0) {
        std::memcpy(xdrs->x_base, bytes, count);
    }
    xdrs->x_base += count;
    xdrs->x_handy -= count;
    return 1;
}

const char *MemInline(XDR *xdrs, u_int count) {
    if (xdrs->x_op != XDR_DECODE || xdrs->x_handy < count) {
        return nullptr;
    }
    const char *here = xdrs->x_base;
    xdrs->x_base += count;
    xdrs->x_handy -= count;
    return here;
}

bool_t MemRemaining(XDR *xdrs, u_int *count) {
    *count = xdrs->x_handy;
    return 1;
}

void MemDestroy(XDR *) {}

constexpr xdr_ops kMemoryOps = {MemGetWord, MemPutWord, MemGetBytes, MemPutBytes,
                                MemInline,  MemRemaining, MemDestroy};

// ---- sizing stream: counts what is written in x_handy; reads nothing.

bool_t SizeGetWord(XDR *, uint32_t *) { return 0; }
bool_t SizePutWord(XDR *xdrs, uint32_t) {
    if (xdrs->x_handy > UINT32_MAX - 4) {
        return 0;
    }
    xdrs->x_handy += 4;
    return 1;
}
bool_t SizeGetBytes(XDR *, char *, u_int) { return 0; }
bool_t SizePutBytes(XDR *xdrs, const char *, u_int count) {
    if (xdrs->x_handy > UINT32_MAX - count) {
        return 0;
    }
    xdrs->x_handy += count;
    return 1;
}
const char *SizeInline(XDR *, u_int) { return nullptr; }
bool_t SizeRemaining(XDR *, u_int *) { return 0; }

constexpr xdr_ops kSizingOps = {SizeGetWord,  SizePutWord, SizeGetBytes, SizePutBytes,
                                SizeInline,   SizeRemaining, MemDestroy};

} // namespace

void xdrmem_create(XDR *xdrs, char *addr, u_int size, xdr_op op) {
    *xdrs = XDR{};
    xdrs->x_op = op;
    xdrs->x_ops = &kMemoryOps;
    xdrs->x_base = addr;
    xdrs->x_handy = addr == nullptr ? 0 : size;
}

void xdr_destroy(XDR *xdrs) {
    if (xdrs->x_ops != nullptr) {
        xdrs->x_ops->x_destroy(xdrs);
    }
}

bool_t xdr_bytes_avail(XDR *xdrs, u_int *count) {
    *count = 0;
    if (xdrs->x_op != XDR_DECODE || xdrs->x_ops == nullptr) {
        return 0;
    }
    return xdrs->x_ops->x_remaining(xdrs, count);
}

namespace detail {

void DecodeFrom(XDR *xdrs, std::span<const uint8_t> bytes) {
    // The stream only reads when decoding, so the bytes stay untouched.
    xdrmem_create(xdrs, const_cast<char *>(reinterpret_cast<const char *>(bytes.data())),
                  static_cast<u_int>(bytes.size()), XDR_DECODE);
}

bool EncodedSize(xdrproc_t proc, void *objp, u_int *size) {
    XDR sizing{};
    sizing.x_op = XDR_ENCODE;
    sizing.x_ops = &kSizingOps;
    if (!proc(&sizing, objp)) {
        return false;
    }
    *size = sizing.x_handy;
    return true;
}

} // namespace detail
} // namespace kvrpc
