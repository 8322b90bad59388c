// shipped_decoders.h - the first start of a program that decodes: when the
// registry lists no decoder plug-ins at all, the list shipped with the
// programs (share/zephrane/decoders.reg beside the program's bin directory,
// in the build tree and in an installed tree alike) is registered, so that a
// new user decodes without any set-up.
#pragma once

#include <string>

namespace qmx {

enum class ShippedDecoders {
    AlreadyListed, // the ParsingDLL key exists: nothing was done
    Registered,    // the shipped list was imported
    Failed         // nothing could be registered; the message says why
};

// The shipped list for the running program: <dir of the program>/../share/
// zephrane/decoders.reg. Empty when the program's path cannot be read.
std::string ShippedDecodersFile();

// Registers the shipped list under <appKey>\ParsingDLL of HKEY_LOCAL_MACHINE
// when that key is missing. *message says what happened (for Registered and
// Failed), in words for the user.
ShippedDecoders RegisterShippedDecoders(const char *appKey, std::string *message);

// How to register the decoders by hand, for a program that found none.
std::string HowToRegisterDecoders();

} // namespace qmx
