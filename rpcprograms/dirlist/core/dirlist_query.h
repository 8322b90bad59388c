// dirlist_query.h - the client side of DIRLIST, shared by dlclient's dialog
// and its command line: the fields' rules, the query and its messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zephrane::dirlist {

inline constexpr size_t kMaxFieldLength = 256; // Host Name and Path, in characters
inline constexpr unsigned kMinCount = 1;
inline constexpr unsigned kMaxCount = 100;
inline constexpr unsigned kInitialCount = 1;

// The query dialog's fields as typed.
struct QueryForm {
    std::string host;
    std::string path;
    std::string count;
    bool tcp = false;
};

// "Query..." is offered only while Host Name, Path and Count are all filled in.
bool QueryEnabled(const QueryForm &form);

// The validation prompt for the first field that breaks its rule (length,
// an unsigned number from 1 to 100), or "" when all are valid.
std::string ValidationPrompt(const QueryForm &form);

enum class QueryOutcome { Listed, InvalidData, ClientCreateFailed, RpcCallFailed };

// "Invalid data!", "Client create failed!", "RPC call failed!"; "" for Listed.
const char *OutcomeMessage(QueryOutcome outcome);

struct ListedFile {
    std::string name;
    int32_t size;
};

struct QueryResult {
    QueryOutcome outcome = QueryOutcome::InvalidData;
    std::string prompt;             // the validation prompt, for InvalidData
    std::vector<ListedFile> files;  // in the order of the reply, for Listed
};

// Validates, creates a client for (host, DIRLIST_PROG, DIRLIST_VERS, "udp"
// or "tcp"), calls the list procedure with a time-out of 25 s and destroys
// the client. An empty result is a listing too.
QueryResult RunQuery(const QueryForm &form);

// The result list's texts: "%s" of the name and "%d" of the size.
std::string NameText(const ListedFile &file);
std::string SizeText(const ListedFile &file);
// The command line's line of an entry, "name<TAB>size" without its newline:
// the name comes from the server, so controls a terminal would obey (and the
// tab and newline that would break the line) are written as escapes.
std::string TerminalLine(const ListedFile &file, bool utf8);

} // namespace zephrane::dirlist
