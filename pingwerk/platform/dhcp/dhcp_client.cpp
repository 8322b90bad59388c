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

enum class ClientRun { kSucceeded, kFailed, kTimedOut };

// Runs the program in a process group of its own and waits at most
// limitMs. On time-out the whole group is ended: dhclient forks while it
// still asks for a lease, and a child left behind would bind one after
// the failure was reported.
ClientRun RunClient(std::vector<std::string> arguments, int limitMs)
{
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return ClientRun::kFailed;
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0); // the group takes the child's pid
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return ClientRun::kFailed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int status = 0;
    ClientRun run = ClientRun::kFailed;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ClientRun::kSucceeded : ClientRun::kFailed;
            break;
        }
        if (done < 0)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            run = ClientRun::kTimedOut;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (run == ClientRun::kTimedOut) {
        // The leader is not reaped yet, so the group's id is still ours.
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return run;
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
    return RunClient(ClientArguments("-r", interfaceName), kReleaseLimitMs) == ClientRun::kSucceeded ? 0 : -1;
}

int RenewLease(const std::string &interfaceName)
{
    const ClientRun run = RunClient(ClientArguments("-1", interfaceName), kRenewLimitMs);
    if (run == ClientRun::kTimedOut) {
        // What the client took before it was ended goes back, and a client
        // that left the group as a daemon just then is stopped through its
        // pid file: the renewal was reported failed, and so it stays.
        RunClient(ClientArguments("-r", interfaceName), kReleaseLimitMs);
    }
    return run == ClientRun::kSucceeded ? 0 : -1;
}

} // namespace pingwerk::dhcp
