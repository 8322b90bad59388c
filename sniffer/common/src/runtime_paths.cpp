// runtime_paths.cpp - the driver names that may name a service's files.
#include "sniffer/runtime_paths.h"

#include "sniffer_protocol.h"

namespace sniffer {

bool IsValidDriverName(std::string_view name) {
    if (name.empty() || name.size() > kMaxDriverName || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

} // namespace sniffer
