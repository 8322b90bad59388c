// process_starter.h - starts uninst.exe as a child without a shell, or in the
// place of this program.
#pragma once

#include <functional>

#include "launcher.h"

namespace rmshared {

class ProcessStarter : public UninstallerStarter {
public:
    // whileWaiting runs about every 50 ms while a child runs (the window
    // keeps painting); may be empty.
    explicit ProcessStarter(std::function<void()> whileWaiting) : whileWaiting_(std::move(whileWaiting)) {}
    int CheckStartable(const std::string &program) override;
    int RunAndWait(const std::string &program, const std::vector<std::string> &arguments) override;
    int Replace(const std::string &program, const std::vector<std::string> &arguments) override;

private:
    std::function<void()> whileWaiting_;
};

} // namespace rmshared
