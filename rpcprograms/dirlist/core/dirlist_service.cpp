// dirlist_service.cpp - DIRLIST's list procedure and dispatch.
#include "dirlist_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "file_search.h"

namespace zephrane::dirlist {

Listing ListFiles(const Query &query) {
    Listing listing{0, nullptr};
    if (query.path == nullptr) {
        return listing;
    }
    std::vector<FoundFile> found;
    try {
        found = FindFiles(query.path, query.count);
    } catch (const std::bad_alloc &) {
        return listing; // nothing is thrown into the runtime
    }
    Entry **link = &listing.first;
    for (const FoundFile &file : found) {
        auto *entry = static_cast<Entry *>(std::calloc(1, sizeof(Entry)));
        char *name = entry != nullptr ? static_cast<char *>(std::malloc(file.name.size() + 1)) : nullptr;
        if (name == nullptr) {
            std::free(entry);
            kvrpc::xdr_free(kXdrListing, &listing);
            return Listing{0, nullptr};
        }
        std::memcpy(name, file.name.c_str(), file.name.size() + 1);
        entry->size = file.size;
        entry->name = name;
        *link = entry;
        link = &entry->next;
    }
    return listing;
}

void DirlistDispatch(kvrpc::svc_req *request, kvrpc::SVCXPRT *transport) {
    switch (request->rq_proc) {
    case DIRLIST_NULL:
        kvrpc::svc_sendreply(transport, kvrpc::xdr_void, nullptr);
        return;
    case DIRLIST_LIST:
        break;
    default:
        kvrpc::svcerr_noproc(transport);
        return;
    }
    Query query{};
    if (!kvrpc::svc_getargs(transport, kXdrQuery, &query)) {
        kvrpc::svcerr_decode(transport);
        return;
    }
    Listing listing = ListFiles(query);
    if (!kvrpc::svc_sendreply(transport, kXdrListing, &listing)) {
        kvrpc::svcerr_systemerr(transport);
    }
    kvrpc::xdr_free(kXdrListing, &listing);
    if (!kvrpc::svc_freeargs(transport, kXdrQuery, &query)) {
        std::fputs("unable to free arguments\n", stderr);
        std::exit(1);
    }
}

rpcsample::ServedProgram DirlistProgram() {
    return {DIRLIST_PROG, DIRLIST_VERS, DirlistDispatch, "DIRLIST_PROG", "DIRLIST_VERS"};
}

} // namespace zephrane::dirlist
