// dhcp_client.cpp - lease files on record and dhclient runs for release and
// renewal, started without a shell and waited for within a time limit.
#include "dhcp_client.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

namespace pingwerk::dhcp {
namespace {

// Lease files beyond this size are not read.
constexpr std::uintmax_t kLeaseFileLimit = 4 << 20;
constexpr int kReleaseLimitMs = 15000;
constexpr int kRenewLimitMs = 30000;

std::string Setting(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string LeaseDirectory() { return Setting("ZEPHRANE_DHCP_LEASE_DIR", "/var/lib/dhcp"); }

bool IsLeaseFileName(const std::string &name)
{
    return name.starts_with("dhclient") && name.ends_with(".leases") && !name.starts_with("dhclient6");
}

struct LeaseFile {
    std::string path;
    std::vector<Lease> leases;
};

// The lease files of the lease directory in name order, each with its leases.
std::vector<LeaseFile> ReadLeaseFiles()
{
    std::vector<LeaseFile> files;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(LeaseDirectory(), error))
        if (entry.is_regular_file(error) && IsLeaseFileName(entry.path().filename().string()))
            files.push_back({entry.path().string(), {}});
    std::sort(files.begin(), files.end(), [](const LeaseFile &a, const LeaseFile &b) { return a.path < b.path; });
    for (LeaseFile &file : files) {
        if (std::filesystem::file_size(file.path, error) > kLeaseFileLimit)
            continue;
        std::ifstream in(file.path);
        std::ostringstream text;
        text << in.rdbuf();
        file.leases = ParseLeaseFile(text.str());
    }
    return files;
}

// The lease file that holds the interface's leases, or the one dhclient
// would start for it.
std::string LeaseFileOf(const std::string &interfaceName)
{
    for (const LeaseFile &file : ReadLeaseFiles())
        for (const Lease &lease : file.leases)
            if (lease.interfaceName == interfaceName)
                return file.path;
    return LeaseDirectory() + "/dhclient." + interfaceName + ".leases";
}

// Runs the program and waits at most limitMs; true when it exited with 0.
bool RunClient(std::vector<std::string> arguments, int limitMs)
{
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::vector<std::string> ClientArguments(const char *mode, const std::string &interfaceName)
{
    return {Setting("ZEPHRANE_DHCLIENT", "dhclient"), mode, "-lf", LeaseFileOf(interfaceName), "-pf",
            Setting("ZEPHRANE_DHCP_RUN_DIR", "/run") + "/dhclient." + interfaceName + ".pid", interfaceName};
}

} // namespace

DhcpStatus StatusOf(const std::vector<Lease> &leases, const std::string &interfaceName,
                    const std::vector<uint32_t> &interfaceAddresses, int64_t now)
{
    DhcpStatus status;
    const Lease *latest = nullptr;
    for (const Lease &lease : leases)
        if (lease.interfaceName == interfaceName)
            latest = &lease;
    if (!latest)
        return status;
    status.managed = true;
    const bool onInterface = std::find(interfaceAddresses.begin(), interfaceAddresses.end(), latest->address) !=
                             interfaceAddresses.end();
    if (latest->expires > now && onInterface) {
        status.leased = true;
        status.address = latest->address;
        status.server = latest->server;
    }
    return status;
}

std::vector<Lease> ReadLeases()
{
    std::vector<Lease> leases;
    for (LeaseFile &file : ReadLeaseFiles())
        for (Lease &lease : file.leases)
            leases.push_back(std::move(lease));
    return leases;
}

int ReleaseLease(const std::string &interfaceName)
{
    return RunClient(ClientArguments("-r", interfaceName), kReleaseLimitMs) ? 0 : -1;
}

int RenewLease(const std::string &interfaceName)
{
    return RunClient(ClientArguments("-1", interfaceName), kRenewLimitMs) ? 0 : -1;
}

} // namespace pingwerk::dhcp
