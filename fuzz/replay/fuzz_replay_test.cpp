// fuzz_replay_test.cpp - replays one fuzz target deterministically: every
// file of its seed corpus as it is, then FUZZ_MUTATIONS_PER_SEED mutations of
// each, as the test suite FUZZ_SUITE (FrameFuzz for the frame target). The
// test passes when the target neither crashes nor draws a
// sanitizer report; when it does, the input that did it is written to
// FUZZ_FAILING_INPUT (KIND-failing-input.bin in the build tree, wherever the
// test runs from), to be replayed by the fuzzer program or added to the
// corpus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mutations.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZEPHRANE_FUZZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEPHRANE_FUZZ_SANITIZED 1
#endif
#endif
#ifdef ZEPHRANE_FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

struct Seed {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Seed> LoadCorpus() {
    std::vector<Seed> seeds;
    for (const auto &entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.push_back({entry.path().filename().string(),
                         std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    // Directory order differs between file systems; the replay must not.
    std::sort(seeds.begin(), seeds.end(), [](const Seed &a, const Seed &b) { return a.name < b.name; });
    return seeds;
}

// The input being run, for the report of a failure. Written before each
// run; read only by the failure paths, which must not allocate.
char g_description[256];
const std::vector<uint8_t> *g_input = nullptr;

void WriteText(const char *text) { [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, text, strlen(text)); }

void ReportFailingInput() {
    static const char kFile[] = FUZZ_FAILING_INPUT;
    WriteText("fuzz replay: failing input: ");
    WriteText(g_description);
    WriteText("; written to " FUZZ_FAILING_INPUT "\n");
    if (g_input == nullptr) return;
    int fd = open(kFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] ssize_t ignored = write(fd, g_input->data(), g_input->size());
    close(fd);
}

extern "C" void OnAbort(int signal) {
    ReportFailingInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallFailureReport() {
    static bool installed = false;
    if (installed) return;
    installed = true;
#ifdef ZEPHRANE_FUZZ_SANITIZED
    __sanitizer_set_death_callback(ReportFailingInput);
#endif
    std::signal(SIGABRT, OnAbort);
}

void RunInput(const std::string &description, const std::vector<uint8_t> &input) {
    std::snprintf(g_description, sizeof g_description, "%s", description.c_str());
    g_input = &input;
    int result = LLVMFuzzerTestOneInput(input.data(), input.size());
    g_input = nullptr;
    ASSERT_EQ(result, 0) << description;
}

TEST(FUZZ_SUITE, ReplaysSeedCorpus) {
    InstallFailureReport();
    const std::vector<Seed> seeds = LoadCorpus();
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << FUZZ_CORPUS_DIR;
    for (const Seed &seed : seeds) RunInput(seed.name, seed.bytes);
}

TEST(FUZZ_SUITE, ReplaysSeededMutations) {
    InstallFailureReport();
    const std::vector<Seed> seeds = LoadCorpus();
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << FUZZ_CORPUS_DIR;
    size_t runs = 0;
    for (const Seed &seed : seeds) {
        const uint64_t stream = zephrane::fuzz::StreamOf(seed.name);
        for (uint32_t i = 0; i < FUZZ_MUTATIONS_PER_SEED; ++i) {
            RunInput(seed.name + " mutation " + std::to_string(i), zephrane::fuzz::Mutate(seed.bytes, stream, i));
            ++runs;
        }
    }
    RecordProperty("inputs", static_cast<int>(runs));
}

} // namespace
