// shipped_decoders.cpp - registering the shipped decoder list on the first
// start.
#include "shipped_decoders.h"

#include <limits.h>
#include <unistd.h>

#include <string_view>

#include "zephrane/reg_text.h"
#include "zephrane/registry.h"

namespace qmx {

namespace reg = zephrane::registry;

std::string ShippedDecodersFile() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string_view directory(self, static_cast<size_t>(n));
    size_t slash = directory.rfind('/');
    if (slash == std::string_view::npos) return {};
    directory = directory.substr(0, slash);
    // .../bin/program: the tree is the directory above bin.
    std::string tree = directory.size() > 4 && directory.substr(directory.size() - 4) == "/bin"
                           ? std::string(directory.substr(0, directory.size() - 4))
                           : std::string(directory) + "/..";
    return tree + "/share/zephrane/decoders.reg";
}

ShippedDecoders RegisterShippedDecoders(const char *appKey, std::string *message) {
    const std::string key = std::string("HKEY_LOCAL_MACHINE\\") + appKey + "\\ParsingDLL";
    reg::Key listed;
    reg::RegStatus status = reg::OpenKey(key, listed);
    if (status == reg::REG_OK) return ShippedDecoders::AlreadyListed;
    if (status != reg::REG_NOT_FOUND) {
        // A damaged or foreign registry is reported by the store; it is not
        // written into.
        *message = std::string("the registry cannot be read (") + reg::StatusText(status) + ")";
        return ShippedDecoders::Failed;
    }
    const std::string file = ShippedDecodersFile();
    if (file.empty() || access(file.c_str(), R_OK) != 0) {
        *message = "no decoder list is registered and none is shipped beside this program";
        return ShippedDecoders::Failed;
    }
    std::string error;
    if (reg::ImportRegFile(file, error) != reg::REG_OK) {
        *message = "the shipped decoder list could not be registered: " + error;
        return ShippedDecoders::Failed;
    }
    *message = "registered the shipped decoders from " + file;
    return ShippedDecoders::Registered;
}

std::string HowToRegisterDecoders() {
    std::string file = ShippedDecodersFile();
    if (file.empty()) file = "PREFIX/share/zephrane/decoders.reg";
    return "register the decoder plug-ins with: zreg import " + file;
}

} // namespace qmx
