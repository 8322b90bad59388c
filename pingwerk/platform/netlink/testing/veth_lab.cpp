// veth_lab.cpp - the two namespaces of pingwerk's live tests.
#include "veth_lab.h"

#include <cstdlib>

namespace pingwerk::testing {
namespace {

std::vector<std::string> Inside(const std::string &ns, std::vector<std::string> argv)
{
    argv.insert(argv.begin(), {"ip", "netns", "exec", ns});
    return argv;
}

} // namespace

VethLab::VethLab(const std::string &tag, const std::string &serverCidr, const std::string &clientCidr)
    : server_(std::make_unique<zephrane::testing::Netns>(tag + "s")),
      client_(std::make_unique<zephrane::testing::Netns>(tag + "c"))
{
    if (!server_->ok() || !client_->ok()) {
        error_ = "cannot make network namespaces";
        return;
    }
    const std::string s = server_->name(), c = client_->name();
    Step({"ip", "link", "add", kServerLink, "netns", s, "type", "veth", "peer", "name", kClientLink, "netns", c}) &&
        Step({"ip", "-n", s, "addr", "add", serverCidr, "dev", kServerLink}) &&
        (clientCidr.empty() || Step({"ip", "-n", c, "addr", "add", clientCidr, "dev", kClientLink})) &&
        Step({"ip", "-n", s, "link", "set", kServerLink, "up"}) &&
        Step({"ip", "-n", c, "link", "set", kClientLink, "up"});
}

bool VethLab::Step(const std::vector<std::string> &argv)
{
    std::string output;
    if (zephrane::testing::RunCommand(argv, &output, 10000) == 0)
        return true;
    error_ = argv[0] + " " + argv[1] + " " + argv[2] + "...: " + output;
    return false;
}

std::vector<std::string> VethLab::InServer(std::vector<std::string> argv) const
{
    return Inside(server_->name(), std::move(argv));
}

std::vector<std::string> VethLab::InClient(std::vector<std::string> argv) const
{
    return Inside(client_->name(), std::move(argv));
}

std::string PingwerkProgram()
{
    const char *build = std::getenv("ZEPHRANE_BUILD_DIR");
    return std::string(build ? build : ".") + "/bin/pingwerk";
}

std::string LiveTestUnavailable(const std::vector<std::string> &programs)
{
    if (std::string why = zephrane::testing::NetnsUnavailableReason(); !why.empty())
        return why;
    for (const std::string &program : programs)
        if (zephrane::testing::RunCommand({"sh", "-c", "command -v " + program}, nullptr, 5000) != 0)
            return "needs " + program;
    return "";
}

} // namespace pingwerk::testing
