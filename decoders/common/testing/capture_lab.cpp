// capture_lab.cpp - namespaces, the programs run in them and capture files for
// the tests that decode real traffic.
#include "capture_lab.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "capture_reader.h"

namespace qmx::testing {

bool HaveProgram(const std::string &name) {
    std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    path += ":/usr/sbin:/sbin";
    std::stringstream directories(path);
    for (std::string directory; std::getline(directories, directory, ':');)
        if (!directory.empty() && access((directory + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

zephrane::testing::ChildOptions LabOptions(const std::string &outputFile) {
    return {.outputFile = outputFile,
            .inputFromNull = true,
            .endOfLife = zephrane::testing::EndOfLife::TerminateThenKill};
}

std::string LabUnavailable(const std::vector<std::string> &programs) {
    if (geteuid() != 0) return "needs root to create network namespaces";
    for (const std::string &program : programs)
        if (!HaveProgram(program)) return program + " is not installed (scripts/install-deps.sh)";
    return "";
}

NamespacePair::NamespacePair(std::string_view tag)
    : serverNs_(std::make_unique<zephrane::testing::Netns>("zq" + std::string(tag) + "s")),
      clientNs_(std::make_unique<zephrane::testing::Netns>("zq" + std::string(tag) + "c")) {
    if (!serverNs_->ok() || !clientNs_->ok()) {
        error_ = "failed: ip netns add " + serverNs_->name() + " " + clientNs_->name();
        return;
    }
    server_ = serverNs_->name();
    client_ = clientNs_->name();
    if (!Step({"ip", "link", "add", kServerLink, "netns", server_, "type", "veth", "peer", "name", kClientLink,
               "netns", client_}))
        return;
    for (const auto &[side, link] : {std::pair{server_, kServerLink}, std::pair{client_, kClientLink}}) {
        // The UDP decoder remembers the ports of a conversation only from
        // 1024 to 2047, so ephemeral ports must come from inside that range.
        if (!Step({"ip", "netns", "exec", side, "sysctl", "-qw", "net.ipv4.ip_local_port_range=1100 1999"}) ||
            !Step({"ip", "netns", "exec", side, "sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=1"}) ||
            !Step({"ip", "netns", "exec", side, "ethtool", "-K", link, "tx", "off", "tso", "off", "gso", "off"}) ||
            !Step({"ip", "-n", side, "link", "set", link, "up"}))
            return;
    }
}

// The namespaces (and the veth pair in them) end with the lab's objects.
NamespacePair::~NamespacePair() = default;

bool NamespacePair::Step(const std::vector<std::string> &argv) {
    if (!error_.empty()) return false;
    if (zephrane::testing::RunCommand(argv, LabOptions()) == 0) return true;
    std::string command;
    for (const std::string &a : argv) command += (command.empty() ? "" : " ") + a;
    error_ = "failed: " + command;
    return false;
}

bool NamespacePair::AddServerAddress(const std::string &cidr) {
    return Step({"ip", "-n", server_, "addr", "add", cidr, "dev", kServerLink});
}

bool NamespacePair::AddClientAddress(const std::string &cidr) {
    return Step({"ip", "-n", client_, "addr", "add", cidr, "dev", kClientLink});
}

std::vector<std::string> NamespacePair::InServer(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"ip", "netns", "exec", server_});
    return argv;
}

std::vector<std::string> NamespacePair::InClient(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"ip", "netns", "exec", client_});
    return argv;
}

zephrane::testing::ChildProcess NamespacePair::CaptureOnServer(const std::string &pcap, const std::string &log) const {
    zephrane::testing::ChildProcess tcpdump;
    tcpdump.Start(
        InServer({"tcpdump", "-i", kServerLink, "-Z", "root", "-U", "--immediate-mode", "-n", "-w", pcap, "ip"}),
        LabOptions(log));
    return tcpdump;
}

bool WaitForText(const std::string &path, std::string_view text, std::chrono::milliseconds limit) {
    for (auto waited = std::chrono::milliseconds(0);; waited += std::chrono::milliseconds(100)) {
        std::ifstream in(path);
        std::stringstream content;
        content << in.rdbuf();
        if (content.str().find(text) != std::string::npos) return true;
        if (waited >= limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::vector<TsharkFields> ReadTsharkFields(const std::string &capture, const std::vector<std::string> &fields,
                                           const std::vector<std::string> &options, const std::string &output) {
    std::vector<std::string> argv = {"tshark", "-n", "-r", capture, "-T", "fields", "-E", "separator=\t",
                                     "-E", "occurrence=a", "-E", "aggregator=\x1f"};
    argv.insert(argv.end(), options.begin(), options.end());
    for (const std::string &field : fields) {
        argv.push_back("-e");
        argv.push_back(field);
    }
    std::vector<TsharkFields> frames;
    if (zephrane::testing::RunCommand(argv, LabOptions(output)) != 0) return frames;
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) {
        // tshark's own notes share the file; a frame's line has every cell.
        if (static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) != fields.size() - 1) continue;
        TsharkFields f;
        std::stringstream cells(line);
        for (const std::string &field : fields) {
            std::string cell;
            std::getline(cells, cell, '\t');
            std::stringstream values(cell);
            for (std::string value; std::getline(values, value, '\x1f');) f[field].push_back(value);
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

std::vector<CapturedFrame> ReadCapturedFrames(const std::string &path, std::string &error) {
    CaptureReader reader;
    if (reader.Open(path.c_str(), &error) != 1) return {};
    std::vector<CapturedFrame> frames;
    for (;;) {
        CaptureFrame frame;
        ReadStatus status = reader.Next(&frame);
        if (status == ReadStatus::End) return frames;
        if (status != ReadStatus::Frame) {
            error = status == ReadStatus::CutShort ? "the file ends inside a record" : "read error";
            return {};
        }
        frames.push_back(CapturedFrame{frame.sequence, frame.timestamp, {frame.data.begin(), frame.data.end()}});
    }
}

bool WaitForFrames(const std::string &path, size_t count, std::chrono::milliseconds limit) {
    for (auto waited = std::chrono::milliseconds(0);; waited += std::chrono::milliseconds(100)) {
        CaptureReader reader;
        std::string error;
        size_t whole = 0;
        CaptureFrame frame;
        if (reader.Open(path.c_str(), &error) == 1)
            while (whole < count && reader.Next(&frame) == ReadStatus::Frame) ++whole;
        if (whole >= count) return true;
        if (waited >= limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace qmx::testing
