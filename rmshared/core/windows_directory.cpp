// windows_directory.cpp - resolving the configured Windows directory. The
// run changes into it and names the uninstaller and the shared folder from
// it; a relative one would then be read against itself.
#include "windows_directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace rmshared {

bool AbsoluteWindowsDirectory(std::string_view configured, std::string &absolute, std::string *problem) {
    if (configured.empty()) {
        *problem = "ZEPHRANE_WINDIR is not set: it names the Windows directory, which holds uninst.exe.";
        return false;
    }
    if (configured.front() == '/') {
        absolute = std::string(configured);
        return true;
    }
    const std::string relative(configured);
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(relative.c_str(), nullptr), &std::free);
    if (!resolved) {
        *problem = "The Windows directory " + relative + " (ZEPHRANE_WINDIR) cannot be found: " + std::strerror(errno);
        return false;
    }
    absolute = resolved.get();
    return true;
}

} // namespace rmshared
