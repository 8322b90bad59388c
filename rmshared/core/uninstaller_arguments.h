// uninstaller_arguments.h - where a log path's directory ends and the
// argument lists handed to uninst.exe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rmshared {

// The position of the last separator ('/' or '\') of a log path, or npos.
size_t LastSeparator(std::string_view logPath);

// The log's directory without the root of its drive. driveRoot stands for
// the drive that holds the Windows directory (see DriveRoot): a log below it
// loses that prefix ("<root>Apps/Tool/x.log" gives "Apps/Tool"); a log
// written with a drive letter loses its first three characters
// ("C:\Apps\Tool\x.isu" gives "Apps\Tool"); any other absolute log loses
// its leading '/'. Empty when the path has no separator.
std::string DirectoryWithoutRoot(std::string_view logPath, std::string_view driveRoot);

// An older installation: directory, "-y", "-a", log path; the last one:
// directory, "-y", log path.
std::vector<std::string> OlderInstallationArguments(std::string_view logPath, std::string_view driveRoot);
std::vector<std::string> LastInstallationArguments(std::string_view logPath, std::string_view driveRoot);

} // namespace rmshared
