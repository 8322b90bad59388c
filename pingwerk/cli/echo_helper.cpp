// echo_helper.cpp - the hand-over of the echo forms to pingwerk-echo.
#include "echo_helper.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

namespace pingwerk::cli {
namespace {

bool CanOpen(int type) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string HelperPath() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, static_cast<size_t>(n));
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1) + kEchoHelperFromBin;
}

} // namespace

bool IsEchoForm(const char *option) {
    return std::strcmp(option, "--ping") == 0 || std::strcmp(option, "--traceroute") == 0;
}

void HandOverToEchoHelper(char **argv) {
    if (CanOpen(SOCK_DGRAM) || CanOpen(SOCK_RAW)) return;
    const std::string helper = HelperPath();
    if (helper.empty() || ::access(helper.c_str(), X_OK) != 0) return;
    argv[0] = const_cast<char *>(helper.c_str());
    ::execv(helper.c_str(), argv);
    // It could not be run: this process goes on and reports the refusal itself.
}

} // namespace pingwerk::cli
