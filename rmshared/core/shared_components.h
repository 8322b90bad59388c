// shared_components.h - the shared-use counts of components and the shared
// folder that holds them.
#pragma once

#include <string>
#include <string_view>

namespace rmshared {

class LauncherUi;
struct VariantConfig;

// The root of the drive that holds the Windows directory: the directory cut
// after its last '/' ("/srv/c/WINDOWS" gives "/srv/c/"). Trailing '/' are
// dropped first, so "/srv/c/WINDOWS/" is the same directory.
std::string DriveRoot(std::string_view windowsDirectory);
// The shared folder: DriveRoot, then "Program Files/Common Files/ZephraneShared/".
std::string SharedFolder(std::string_view windowsDirectory);

// A count as stored: leading white space, an optional sign, then digits up to
// the first non-digit; no digits count as 0. Saturates instead of wrapping.
long ParseSharedCount(std::string_view text);

// True when a component name names a file inside the shared folder: not
// empty, no '/' or '\', not "." or "..".
bool IsPlainFileName(std::string_view name);

// Lowers the count of one component; at 1 or below removes its value and its
// file. A failed write shows string 6. A name that would leave the shared
// folder is refused with a message and nothing is changed.
void LowerSharedCount(const VariantConfig &variant, std::string_view component,
                      const std::string &sharedFolder, LauncherUi &ui);

} // namespace rmshared
