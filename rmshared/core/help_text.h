// help_text.h - the --help text of a launcher variant, made from its table:
// the applications (or the product) it knows with their shared components,
// the registry values it reads and changes, the environment, the exit codes.
#pragma once

#include <string>

#include "launcher.h"

namespace rmshared {

std::string HelpText(const VariantConfig &variant);

} // namespace rmshared
