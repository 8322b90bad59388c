// echo_helper.cpp - the hand-over of the echo forms to pingwerk-echo.
#include "echo_helper.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "echo_helper_route.h"
#include "helper_process.h"
#include "icmp.h"

namespace pingwerk::cli {

bool IsEchoForm(const char *option) {
    return std::strcmp(option, "--ping") == 0 || std::strcmp(option, "--traceroute") == 0;
}

void HandOverToEchoHelper(char **argv) {
    if (IcmpSocketsAllowed()) return;
    const std::string helper = BesideProgram(kEchoHelperFromBin);
    if (helper.empty() || ::access(helper.c_str(), X_OK) != 0) return;
    argv[0] = const_cast<char *>(helper.c_str());
    ::execv(helper.c_str(), argv);
    // It could not be run: this process goes on and reports the refusal itself.
}

} // namespace pingwerk::cli
