// file_search.cpp - find-first style file search for DIRLIST.
#include "file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace zephrane::dirlist {
namespace {

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

int32_t ReportedSize(const struct stat &info) {
    if (S_ISDIR(info.st_mode)) {
        return 0;
    }
    // The low 32 bits, as the Entry carries them.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(info.st_size)));
}

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

} // namespace

bool MatchesWildcards(std::string_view name, std::string_view pattern) {
    // Greedy with one backtrack point: the last '*' seen and where it began.
    size_t n = 0, p = 0;
    size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        // A '*' of the pattern is a wildcard even where the name holds a '*'.
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::vector<FoundFile> FindFiles(std::string_view pattern, int32_t count) {
    std::vector<FoundFile> found;
    const size_t slash = pattern.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    const std::string folder = slash == std::string_view::npos ? std::string(".")
                               : slash == 0                    ? std::string("/")
                                                               : std::string(pattern.substr(0, slash));
    if (last.empty() || HasWildcards(folder)) {
        return found;
    }
    if (!HasWildcards(last)) {
        struct stat info{};
        if (::stat(std::string(pattern).c_str(), &info) == 0) {
            found.push_back({std::string(last), ReportedSize(info)});
        }
        return found;
    }

    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        return found;
    }
    const size_t wanted = std::min<size_t>(count > 1 ? static_cast<size_t>(count) : 1, kMaxListingEntries);
    while (found.size() < wanted) {
        const dirent *entry = ::readdir(dir.get());
        if (entry == nullptr) {
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !MatchesWildcards(name, last)) {
            continue;
        }
        struct stat info{};
        const int32_t size = ::fstatat(::dirfd(dir.get()), entry->d_name, &info, 0) == 0 ? ReportedSize(info) : 0;
        found.push_back({std::string(name), size});
    }
    return found;
}

} // namespace zephrane::dirlist
