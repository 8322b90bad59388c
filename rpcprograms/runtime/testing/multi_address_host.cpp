// multi_address_host.cpp - a host of four addresses for tests of RPC services.
#include "multi_address_host.h"

#include <sstream>

namespace kvrpc::testing {
namespace {

constexpr const char *kFirst = "10.77.1.1";
constexpr const char *kSecond = "10.77.1.2";
constexpr const char *kPeer = "10.77.1.9";

// The device that holds `address` in namespace `name`, or "".
std::string DeviceOf(const std::string &name, const std::string &address) {
    std::string listing;
    if (RunCommand({"ip", "-n", name, "-o", "-4", "addr", "show", "to", address}, &listing) != 0) {
        return "";
    }
    std::istringstream fields(listing);
    std::string index, device;
    fields >> index >> device; // "5: vaNNN    inet 10.77.1.1/24 ..."
    return device;
}

} // namespace

MultiAddressHost::MultiAddressHost(const Netns &host)
    : peer_(std::make_unique<Netns>("ma")) {
    if (!peer_->ok() ||
        !LinkNamespaces(host, std::string(kFirst) + "/24", *peer_, std::string(kPeer) + "/24")) {
        return;
    }
    const std::string device = DeviceOf(host.name(), kFirst);
    ok_ = !device.empty() &&
          RunCommand(
              {"ip", "-n", host.name(), "addr", "add", std::string(kSecond) + "/24", "dev", device}) == 0;
    addresses_ = {{"127.0.0.1", ""}, {"127.0.0.2", ""}, {kFirst, peer_->name()}, {kSecond, peer_->name()}};
}

std::vector<std::string> MultiAddressHost::AskedFrom(const HostAddress &address, std::vector<std::string> argv) {
    if (!address.askedFrom.empty()) {
        argv.insert(argv.begin(), {"ip", "netns", "exec", address.askedFrom});
    }
    return argv;
}

} // namespace kvrpc::testing
