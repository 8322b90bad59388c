// history.h - the destination histories of the Ping and Traceroute pages,
// kept under the program's registry key as string values "0000", "0001", ...
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pingwerk {

constexpr const char *kApplicationKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\Apps\\PINGWERK";
constexpr const char *kPingHistory = "PingIP";
constexpr const char *kTraceHistory = "TraceIP";
constexpr size_t kHistoryLimit = 10;

// Appends every stored value of the subkey, in enumeration order. A key that
// cannot be opened leaves the list as it is.
void LoadHistory(const char *subkey, std::vector<std::string> &items);
// Writes the first min(limit, items) items as "%04d" values, creating the
// subkey when needed; an empty list writes nothing. 0 on success, -1 on failure.
int SaveHistory(const char *subkey, size_t limit, const std::vector<std::string> &items);
// Inserts the text as the first item unless an item equals it without regard
// to case; true when inserted.
bool AddToHistory(std::vector<std::string> &items, std::string_view text);

} // namespace pingwerk
