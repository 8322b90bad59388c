// dirlist_protocol.h - the DIRLIST program (700001, version 1): its
// procedures and the XDR of its argument (Query) and result (Listing).
//
// Decoded objects follow the runtime's rules: they start zeroed, a decode
// allocates names and entries with malloc, xdr_free releases them.
#pragma once

#include <cstdint>

#include "kvrpc.h"

namespace zephrane::dirlist {

inline constexpr kvrpc::u_int DIRLIST_PROG = 700001;
inline constexpr kvrpc::u_int DIRLIST_VERS = 1;
inline constexpr kvrpc::u_int DIRLIST_NULL = 0;
inline constexpr kvrpc::u_int DIRLIST_LIST = 1;

// Longest path in a Query and longest name in an Entry, in bytes.
inline constexpr kvrpc::u_int kMaxPathLength = 256;

struct Query {
    int32_t count;
    char *path;
};

struct Entry {
    int32_t size; // the low 32 bits of the file size
    char *name;
    Entry *next;
};

struct Listing {
    int32_t status; // the entries follow only when it is 0
    Entry *first;
};

kvrpc::bool_t xdr_query(kvrpc::XDR *xdrs, Query *query);
// The entries from *first on, each behind its "an entry follows" flag. A
// loop rather than recursion, so a long list cannot exhaust the stack.
kvrpc::bool_t xdr_entry_list(kvrpc::XDR *xdrs, Entry **first);
kvrpc::bool_t xdr_listing(kvrpc::XDR *xdrs, Listing *listing);

inline constexpr kvrpc::xdrproc_t kXdrQuery = kvrpc::xdr_proc<xdr_query>;
inline constexpr kvrpc::xdrproc_t kXdrListing = kvrpc::xdr_proc<xdr_listing>;

} // namespace zephrane::dirlist
