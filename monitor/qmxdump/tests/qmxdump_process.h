// qmxdump_process.h - test support: runs the built qmxdump program with a
// private registry and collects its exit status, stdout and stderr.
#pragma once

#include <string>
#include <vector>

#include "chain_fixture.h"

namespace qmx::dump::testing {

struct Outcome {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A registry in a temporary directory that lists the given plug-ins (names
// of built plug-ins, or paths) under the monitor's ParsingDLL key. It is
// also this process's registry while it lives.
struct ShippedDecoders {};

class DumpRegistry {
public:
    explicit DumpRegistry(const std::vector<std::string> &plugins);
    // The build's decoders.reg, every shipped plug-in the build produced.
    explicit DumpRegistry(ShippedDecoders);
    const std::string &path() const { return registry_.path(); }
    std::string file(const std::string &name) const { return registry_.directory() + "/" + name; }

private:
    qmx::testing::TemporaryRegistry registry_;
};

// Runs a program (argv[0] a path) with the registry and TZ=UTC in its
// environment; stdout goes to stdoutPath when one is given (its content is
// then not collected).
Outcome RunProgram(const DumpRegistry &registry, const std::vector<std::string> &argv,
                   const std::string &stdoutPath = "");

// Runs qmxdump with the arguments, the registry and TZ=UTC; stdout goes to
// stdoutPath when one is given (its content is then not collected).
Outcome RunQmxdump(const DumpRegistry &registry, const std::vector<std::string> &args,
                   const std::string &stdoutPath = "");

// The path of a test plug-in of the build, such as "tp_link".
std::string TestPlugin(const std::string &name);

// The file of the repository's samples directory.
std::string Sample(const std::string &name);

} // namespace qmx::dump::testing
