// uninstaller_arguments.cpp - the argument lists of uninst.exe, built from an
// installation's log path.
#include "uninstaller_arguments.h"

#include <algorithm>

namespace rmshared {

size_t LastSeparator(std::string_view logPath) { return logPath.find_last_of("/\\"); }

// "C:" alone (a log in the root of drive C) counts too: nothing is left of it.
static bool HasDriveRoot(std::string_view directory) {
    return directory.size() >= 2 && directory[1] == ':' &&
           (directory.size() == 2 || directory[2] == '\\' || directory[2] == '/');
}

std::string DirectoryWithoutRoot(std::string_view logPath, std::string_view driveRoot) {
    size_t separator = LastSeparator(logPath);
    if (separator == std::string_view::npos) return {};
    std::string_view directory = logPath.substr(0, separator);
    // Compared with the separator kept, so that a log in the drive root
    // itself ("<root>x.isu") leaves nothing, as "C:\x.isu" does.
    if (driveRoot.size() > 1 && logPath.substr(0, separator + 1).substr(0, driveRoot.size()) == driveRoot)
        return std::string(directory.substr(std::min(driveRoot.size(), directory.size())));
    if (HasDriveRoot(directory)) return std::string(directory.substr(std::min<size_t>(3, directory.size())));
    if (!directory.empty() && directory.front() == '/') return std::string(directory.substr(1));
    return std::string(directory);
}

std::vector<std::string> OlderInstallationArguments(std::string_view logPath, std::string_view driveRoot) {
    return {DirectoryWithoutRoot(logPath, driveRoot), "-y", "-a", std::string(logPath)};
}

std::vector<std::string> LastInstallationArguments(std::string_view logPath, std::string_view driveRoot) {
    return {DirectoryWithoutRoot(logPath, driveRoot), "-y", std::string(logPath)};
}

} // namespace rmshared
