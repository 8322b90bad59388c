// xdr_pmap.cpp - the port mapper's data types (RFC 1057 appendix A): the
// mapping, the mapping list, and the CALLIT arguments and result, whose
// procedure arguments and results travel as counted opaque bytes.
#include <cstdlib>

#include "xdr_internal.h"

namespace kvrpc {
namespace {

// A counted opaque body holding what proc encodes. Decoding gives proc a
// stream of exactly the counted bytes, so it cannot read beyond them.
bool_t EncapsulatedBody(XDR *xdrs, u_int *length, xdrproc_t proc, void *objp) {
    if (proc == nullptr) {
        return xdrs->x_op == XDR_FREE; // nothing to free; nothing to code with
    }
    switch (xdrs->x_op) {
    case XDR_ENCODE: {
        if (!detail::EncodedSize(proc, objp, length)) {
            return 0;
        }
        // Bodies of raw bytes may end off a word boundary: the opaque's padding follows.
        static constexpr char kZeros[4] = {0, 0, 0, 0};
        return xdr_u_int(xdrs, length) && proc(xdrs, objp) &&
               xdrs->x_ops->x_putbytes(xdrs, kZeros, (4 - (*length & 3)) & 3);
    }
    case XDR_DECODE: {
        if (!xdr_u_int(xdrs, length) || *length > UINT32_MAX - 3) {
            return 0;
        }
        const u_int padded = (*length + 3) & ~3u;
        const char *body = xdrs->x_ops->x_inline(xdrs, padded);
        if (body == nullptr) {
            return 0;
        }
        XDR inner;
        detail::DecodeFrom(&inner, std::span(reinterpret_cast<const uint8_t *>(body), *length));
        inner.x_depth = xdrs->x_depth;
        return proc(&inner, objp);
    }
    case XDR_FREE:
        return proc(xdrs, objp);
    }
    return 0;
}

} // namespace

bool_t xdr_pmap(XDR *xdrs, pmap *regs) {
    return xdr_u_int(xdrs, &regs->pm_prog) && xdr_u_int(xdrs, &regs->pm_vers) &&
           xdr_u_int(xdrs, &regs->pm_prot) && xdr_u_int(xdrs, &regs->pm_port);
}

bool_t xdr_pmaplist(XDR *xdrs, pmaplist **rp) {
    if (xdrs->x_op == XDR_FREE) {
        for (pmaplist *node = *rp; node != nullptr;) {
            pmaplist *next = node->pml_next;
            std::free(node);
            node = next;
        }
        *rp = nullptr;
        return 1;
    }
    // A loop rather than recursion: a long list must not exhaust the stack.
    for (;;) {
        bool_t more = *rp != nullptr ? 1 : 0;
        if (!xdr_bool(xdrs, &more)) {
            return 0;
        }
        if (!more) {
            return 1;
        }
        if (xdrs->x_op == XDR_DECODE && *rp == nullptr) {
            *rp = static_cast<pmaplist *>(std::calloc(1, sizeof(pmaplist)));
            if (*rp == nullptr) {
                return 0;
            }
        }
        if (!xdr_pmap(xdrs, &(*rp)->pml_map)) {
            return 0;
        }
        rp = &(*rp)->pml_next;
    }
}

bool_t xdr_rmtcall_args(XDR *xdrs, rmtcallargs *cap) {
    return xdr_u_int(xdrs, &cap->prog) && xdr_u_int(xdrs, &cap->vers) &&
           xdr_u_int(xdrs, &cap->proc) &&
           EncapsulatedBody(xdrs, &cap->arglen, cap->xdr_args, cap->args_ptr);
}

bool_t xdr_rmtcallres(XDR *xdrs, rmtcallres *crp) {
    return xdr_u_int(xdrs, &crp->port) &&
           EncapsulatedBody(xdrs, &crp->resultslen, crp->xdr_results, crp->results_ptr);
}

} // namespace kvrpc
