// veth_lab.h - test support for pingwerk's live tests: a server and a
// client network namespace joined by a veth pair with addresses, commands
// run inside either, and the path of the pingwerk program of this build.
// Namespace names carry the test's pid, so runs in parallel do not meet.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netns_lab.h"

namespace pingwerk::testing {

class VethLab {
public:
    static constexpr const char *kServerLink = "vsrv";
    static constexpr const char *kClientLink = "vcli";

    // serverCidr and clientCidr as "10.66.0.1/24"; the client's may be "".
    VethLab(const std::string &tag, const std::string &serverCidr, const std::string &clientCidr);

    // Empty when the lab stands; otherwise why not.
    const std::string &error() const { return error_; }
    zephrane::testing::Netns &server() { return *server_; }
    zephrane::testing::Netns &client() { return *client_; }
    std::vector<std::string> InServer(std::vector<std::string> argv) const;
    std::vector<std::string> InClient(std::vector<std::string> argv) const;

private:
    bool Step(const std::vector<std::string> &argv);

    std::unique_ptr<zephrane::testing::Netns> server_, client_;
    std::string error_;
};

// $ZEPHRANE_BUILD_DIR/bin/pingwerk.
std::string PingwerkProgram();

// Why the live tests cannot run here, or "" when they can: root, ip, and
// the given programs.
std::string LiveTestUnavailable(const std::vector<std::string> &programs);

} // namespace pingwerk::testing
