// dirlist_protocol.cpp - XDR of the DIRLIST Query and Listing.
#include "dirlist_protocol.h"

#include <cstdlib>

namespace zephrane::dirlist {

kvrpc::bool_t xdr_query(kvrpc::XDR *xdrs, Query *query) {
    return kvrpc::xdr_int(xdrs, &query->count) && kvrpc::xdr_string(xdrs, &query->path, kMaxPathLength);
}

kvrpc::bool_t xdr_entry_list(kvrpc::XDR *xdrs, Entry **first) {
    if (xdrs->x_op == kvrpc::XDR_FREE) {
        for (Entry *entry = *first; entry != nullptr;) {
            Entry *next = entry->next;
            kvrpc::xdr_string(xdrs, &entry->name, kMaxPathLength);
            std::free(entry);
            entry = next;
        }
        *first = nullptr;
        return 1;
    }
    for (Entry **link = first;; link = &(*link)->next) {
        kvrpc::bool_t follows = *link != nullptr ? 1 : 0;
        if (!kvrpc::xdr_bool(xdrs, &follows)) {
            return 0;
        }
        if (!follows) {
            return 1;
        }
        if (xdrs->x_op == kvrpc::XDR_DECODE && *link == nullptr) {
            *link = static_cast<Entry *>(std::calloc(1, sizeof(Entry)));
            if (*link == nullptr) {
                return 0;
            }
        }
        if (!kvrpc::xdr_int(xdrs, &(*link)->size) || !kvrpc::xdr_string(xdrs, &(*link)->name, kMaxPathLength)) {
            return 0;
        }
    }
}

kvrpc::bool_t xdr_listing(kvrpc::XDR *xdrs, Listing *listing) {
    if (!kvrpc::xdr_int(xdrs, &listing->status)) {
        return 0;
    }
    if (listing->status != 0 && xdrs->x_op != kvrpc::XDR_FREE) {
        return 1; // no entries follow another status
    }
    return xdr_entry_list(xdrs, &listing->first);
}

} // namespace zephrane::dirlist
