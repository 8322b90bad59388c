// windows_directory.h - the folder that stands for the Windows directory,
// taken from the environment once and made absolute before the run starts.
#pragma once

#include <string>
#include <string_view>

namespace rmshared {

// The Windows directory as an absolute path: an absolute one unchanged, a
// relative one resolved against the current directory (links and "."/".."
// followed, so the folder must exist). False with the reason in *problem
// when it is empty or cannot be resolved.
bool AbsoluteWindowsDirectory(std::string_view configured, std::string &absolute, std::string *problem);

} // namespace rmshared
