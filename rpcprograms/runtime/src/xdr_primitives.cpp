// xdr_primitives.cpp - the XDR primitives (RFC 1014): integers, booleans,
// fixed opaque bytes, counted strings, optional pointers, and xdr_free.
#include <cstdlib>
#include <cstring>

#include "kvrpc.h"

namespace kvrpc {
namespace {

constexpr u_int PaddingOf(u_int count) { return (4 - (count & 3)) & 3; }

// True when `count` bytes (plus padding) can still be read, checked before
// a decode allocates anything for them.
bool FitsInStream(XDR *xdrs, u_int count) {
    u_int left = 0;
    if (!xdrs->x_ops->x_remaining(xdrs, &left)) {
        return true; // the stream cannot tell; its reads stay bounded anyway
    }
    return count <= left && PaddingOf(count) <= left - count;
}

} // namespace

bool_t xdr_void(XDR *, void *) { return 1; }

bool_t xdr_u_int(XDR *xdrs, u_int *up) {
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return xdrs->x_ops->x_putword(xdrs, *up);
    case XDR_DECODE:
        return xdrs->x_ops->x_getword(xdrs, up);
    case XDR_FREE:
        return 1;
    }
    return 0;
}

bool_t xdr_int(XDR *xdrs, int32_t *ip) {
    u_int word = static_cast<u_int>(*ip);
    if (!xdr_u_int(xdrs, &word)) {
        return 0;
    }
    *ip = static_cast<int32_t>(word);
    return 1;
}

bool_t xdr_u_short(XDR *xdrs, u_short *usp) {
    u_int word = *usp;
    if (!xdr_u_int(xdrs, &word) || word > 0xFFFF) {
        return 0;
    }
    *usp = static_cast<u_short>(word);
    return 1;
}

bool_t xdr_bool(XDR *xdrs, bool_t *bp) {
    u_int word = *bp != 0 ? 1 : 0;
    if (!xdr_u_int(xdrs, &word) || word > 1) {
        return 0;
    }
    *bp = static_cast<bool_t>(word);
    return 1;
}

bool_t xdr_opaque(XDR *xdrs, char *cp, u_int cnt) {
    static constexpr char kZeros[4] = {0, 0, 0, 0};
    char padding[4];
    const u_int pad = PaddingOf(cnt);
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return xdrs->x_ops->x_putbytes(xdrs, cp, cnt) && xdrs->x_ops->x_putbytes(xdrs, kZeros, pad);
    case XDR_DECODE:
        // The padding's value is not checked: senders are to zero it, readers accept it.
        return xdrs->x_ops->x_getbytes(xdrs, cp, cnt) && xdrs->x_ops->x_getbytes(xdrs, padding, pad);
    case XDR_FREE:
        return 1;
    }
    return 0;
}

bool_t xdr_string(XDR *xdrs, char **cpp, u_int maxsize) {
    switch (xdrs->x_op) {
    case XDR_FREE:
        std::free(*cpp);
        *cpp = nullptr;
        return 1;
    case XDR_ENCODE: {
        if (*cpp == nullptr) {
            return 0;
        }
        const size_t length = std::strlen(*cpp);
        if (length > maxsize) {
            return 0;
        }
        u_int count = static_cast<u_int>(length);
        return xdr_u_int(xdrs, &count) && xdr_opaque(xdrs, *cpp, count);
    }
    case XDR_DECODE: {
        u_int count = 0;
        if (!xdr_u_int(xdrs, &count) || count > maxsize || !FitsInStream(xdrs, count)) {
            return 0;
        }
        if (*cpp == nullptr) {
            *cpp = static_cast<char *>(std::calloc(size_t{count} + 1, 1));
            if (*cpp == nullptr) {
                return 0;
            }
        }
        if (!xdr_opaque(xdrs, *cpp, count)) {
            return 0;
        }
        (*cpp)[count] = '\0';
        return 1;
    }
    }
    return 0;
}

bool_t xdr_pointer(XDR *xdrs, char **objpp, u_int objsize, xdrproc_t proc) {
    if (xdrs->x_op == XDR_FREE) {
        if (*objpp == nullptr) {
            return 1;
        }
        const bool_t freed = proc(xdrs, *objpp);
        std::free(*objpp);
        *objpp = nullptr;
        return freed;
    }
    bool_t present = *objpp != nullptr ? 1 : 0;
    if (!xdr_bool(xdrs, &present)) {
        return 0;
    }
    if (!present) {
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE) {
        if (xdrs->x_depth >= kMaxDecodeNesting) {
            return 0;
        }
        if (*objpp == nullptr) {
            // Zeroed, so that freeing a half-decoded object finds only null pointers.
            *objpp = static_cast<char *>(std::calloc(1, objsize == 0 ? 1 : objsize));
            if (*objpp == nullptr) {
                return 0;
            }
        }
    }
    ++xdrs->x_depth;
    const bool_t done = proc(xdrs, *objpp);
    --xdrs->x_depth;
    return done;
}

void xdr_free(xdrproc_t proc, void *objp) {
    XDR freeing{};
    freeing.x_op = XDR_FREE;
    proc(&freeing, objp);
}

} // namespace kvrpc
