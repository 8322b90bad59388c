// dirlist_query.cpp - DIRLIST's client: validation, the call, the texts.
#include "dirlist_query.h"

#include <cstdio>

#include "dirlist_protocol.h"
#include "zephrane/terminal_text.h"

namespace zephrane::dirlist {
namespace {

const timeval kCallTimeout{25, 0};

// An unsigned decimal number, blanks around it allowed; false otherwise
// or beyond what an unsigned 32-bit number holds.
bool ParseUnsigned(const std::string &text, unsigned long &value) {
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return false;
    }
    const size_t end = text.find_last_not_of(' ') + 1;
    value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(text[i] - '0');
        if (value > 0xFFFFFFFFul) {
            return false;
        }
    }
    return true;
}

} // namespace

bool QueryEnabled(const QueryForm &form) { return !form.host.empty() && !form.path.empty() && !form.count.empty(); }

std::string ValidationPrompt(const QueryForm &form) {
    if (form.host.size() > kMaxFieldLength || form.path.size() > kMaxFieldLength) {
        return "Enter no more than 256 characters.";
    }
    unsigned long count = 0;
    if (!ParseUnsigned(form.count, count)) {
        return "Enter an unsigned whole number.";
    }
    if (count < kMinCount || count > kMaxCount) {
        return "Enter a number from 1 to 100.";
    }
    return "";
}

const char *OutcomeMessage(QueryOutcome outcome) {
    switch (outcome) {
    case QueryOutcome::Listed:
        return "";
    case QueryOutcome::InvalidData:
        return "Invalid data!";
    case QueryOutcome::ClientCreateFailed:
        return "Client create failed!";
    case QueryOutcome::RpcCallFailed:
        return "RPC call failed!";
    }
    return "";
}

QueryResult RunQuery(const QueryForm &form) {
    QueryResult result;
    result.prompt = ValidationPrompt(form);
    if (!result.prompt.empty() || !QueryEnabled(form)) {
        result.outcome = QueryOutcome::InvalidData;
        return result;
    }
    kvrpc::CLIENT *client = kvrpc::clnt_create(form.host.c_str(), DIRLIST_PROG, DIRLIST_VERS, form.tcp ? "tcp" : "udp");
    if (client == nullptr) {
        result.outcome = QueryOutcome::ClientCreateFailed;
        return result;
    }
    std::string path = form.path; // the Query points at text it may not change
    Query query{static_cast<int32_t>(std::stoul(form.count)), path.data()};
    Listing listing{};
    const kvrpc::clnt_stat status =
        kvrpc::clnt_call(client, DIRLIST_LIST, kXdrQuery, &query, kXdrListing, &listing, kCallTimeout);
    kvrpc::clnt_destroy(client);
    if (status != kvrpc::RPC_SUCCESS) {
        result.outcome = QueryOutcome::RpcCallFailed;
        return result;
    }
    result.outcome = QueryOutcome::Listed;
    for (const Entry *entry = listing.first; entry != nullptr; entry = entry->next) {
        result.files.push_back({entry->name != nullptr ? entry->name : "", entry->size});
    }
    kvrpc::xdr_free(kXdrListing, &listing);
    return result;
}

std::string NameText(const ListedFile &file) { return file.name; }

std::string SizeText(const ListedFile &file) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(file.size));
    return text;
}

std::string TerminalLine(const ListedFile &file, bool utf8) {
    std::string line;
    zephrane::terminal::AppendEscaped(line, NameText(file), utf8);
    return line + '\t' + SizeText(file);
}

} // namespace zephrane::dirlist
