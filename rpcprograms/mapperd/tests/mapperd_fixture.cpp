// mapperd_fixture.cpp - the mapperd test fixture.
#include "mapperd_fixture.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "zephrane/registry.h"

namespace mapperd::testing {
namespace {

constexpr const char *kSettingsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\DLLS\\Rpc32\\Mapperd";
const timeval kCallTimeout{5, 0};

std::string RowOf(const kvrpc::pmap &m) {
    return std::to_string(m.pm_prog) + "/" + std::to_string(m.pm_vers) + "/" + std::to_string(m.pm_prot) +
           "/" + std::to_string(m.pm_port);
}

} // namespace

void MapperdTest::SetUp() {
    const std::string why = kvrpc::testing::NetnsUnavailableReason();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    ASSERT_EQ(kvrpc::testing::EnterPrivateLab("md", netns_, temp_), "");
}

void MapperdTest::TearDown() {
    if (mapperd_.pid() > 0) {
        mapperd_.Stop(SIGKILL);
    }
    kvrpc::testing::LeavePrivateLab(netns_, temp_);
}

bool MapperdTest::LaunchMapperd(const std::string &shellSetup) {
    std::string asan = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    // A sanitizer report must not look like mapperd's own exit code 1.
    asan += (asan.empty() ? "" : ":") + std::string("exitcode=86");
    if (shellSetup.empty()) {
        return mapperd_.Start({MAPPERD_PATH}, {.extraEnv = {{"ASAN_OPTIONS", asan}}});
    }
    // The shell execs mapperd, so the pid stays mapperd's.
    return mapperd_.Start({"sh", "-c", shellSetup + "; exec \"$0\"", MAPPERD_PATH},
                          {.extraEnv = {{"ASAN_OPTIONS", asan}}});
}

bool MapperdTest::WriteSetting(const char *name, uint32_t value) {
    zephrane::registry::UseDatabase(temp_->path() + "/registry.db");
    return zephrane::registry::RegWriteDword(kSettingsKey, name, value) == 0;
}

long MapperdTest::MapperdResidentKb() const {
    std::ifstream status("/proc/" + std::to_string(mapperd_.pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

int MapperdTest::MapperdOpenFds() const {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(mapperd_.pid()) + "/fd", error), end;
         !error && it != end; it.increment(error)) {
        ++count;
    }
    return error ? -1 : count;
}

bool MapperdTest::StartMapperd(std::optional<uint32_t> shutDownSeconds) {
    if (shutDownSeconds && !WriteSetting("ShutDown", *shutDownSeconds)) {
        return false;
    }
    return LaunchMapperd() && kvrpc::pmap_waitstarted(20000);
}

bool MapperdTest::StartMapperdForMemoryFigures() {
    return WriteSetting("ShutDown", 0) &&
           LaunchMapperd("export ASAN_OPTIONS=\"$ASAN_OPTIONS:quarantine_size_mb=0:thread_local_quarantine_size_kb=0\"") &&
           kvrpc::pmap_waitstarted(20000);
}

int MapperdTest::StopMapperd() { return mapperd_.Stop(SIGTERM, 20000); }

std::unique_ptr<kvrpc::testing::Netns> MapperdTest::AddPeerNamespace() {
    auto peer = std::make_unique<kvrpc::testing::Netns>("rm");
    if (!peer->ok() || !kvrpc::testing::LinkNamespaces(*netns_, std::string(kMapperdAddress) + "/24", *peer,
                                                       std::string(kPeerAddress) + "/24")) {
        return nullptr;
    }
    return peer;
}

std::string MapperdTest::StartedPath() const {
    char path[4096];
    return kvrpc::pmap_startedpath(path, sizeof path) ? path : "";
}

bool MapperdTest::StartedFileExists() const {
    struct stat info{};
    return ::stat(StartedPath().c_str(), &info) == 0;
}

kvrpc::CLIENT *MapperdTest::PortMapperClient(const std::string &proto, const char *host) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, host, &address.sin_addr);
    address.sin_port = htons(kvrpc::PMAPPORT);
    int sock = kvrpc::RPC_ANYSOCK;
    if (proto == "udp") {
        return kvrpc::clntudp_create(&address, kvrpc::PMAPPROG, kvrpc::PMAPVERS, timeval{1, 0}, &sock);
    }
    return kvrpc::clnttcp_create(&address, kvrpc::PMAPPROG, kvrpc::PMAPVERS, &sock, 0, 0);
}

uint32_t MapperdTest::Call(kvrpc::CLIENT *client, kvrpc::u_int proc, kvrpc::pmap mapping) {
    kvrpc::u_int result = 0;
    if (client == nullptr ||
        kvrpc::clnt_call(client, proc, kvrpc::xdr_proc<kvrpc::xdr_pmap>, &mapping,
                         kvrpc::xdr_proc<kvrpc::xdr_u_int>, &result, kCallTimeout) != kvrpc::RPC_SUCCESS) {
        return UINT32_MAX;
    }
    return result;
}

uint32_t MapperdTest::Call(const std::string &proto, kvrpc::u_int proc, kvrpc::pmap mapping) {
    kvrpc::CLIENT *client = PortMapperClient(proto);
    const uint32_t result = Call(client, proc, mapping);
    if (client != nullptr) {
        kvrpc::clnt_destroy(client);
    }
    return result;
}

std::vector<std::string> MapperdTest::Dump(const std::string &proto) {
    std::vector<std::string> rows;
    kvrpc::CLIENT *client = PortMapperClient(proto);
    if (client == nullptr) {
        return {"no client"};
    }
    kvrpc::pmaplist *list = nullptr;
    const auto status = kvrpc::clnt_call(client, kvrpc::PMAPPROC_DUMP, kvrpc::xdr_void, nullptr,
                                         kvrpc::xdr_proc<kvrpc::xdr_pmaplist>, &list, kCallTimeout);
    if (status != kvrpc::RPC_SUCCESS) {
        rows.push_back(kvrpc::clnt_sperrno(status));
    }
    for (const kvrpc::pmaplist *p = list; p != nullptr; p = p->pml_next) {
        rows.push_back(RowOf(p->pml_map));
    }
    kvrpc::xdr_free(kvrpc::xdr_proc<kvrpc::xdr_pmaplist>, &list);
    kvrpc::clnt_destroy(client);
    return rows;
}

} // namespace mapperd::testing
