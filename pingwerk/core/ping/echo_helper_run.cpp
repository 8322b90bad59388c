// echo_helper_run.cpp - pingwerk-echo run for a page, its records read and
// every way it can fail told on the pane.
#include "echo_helper_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zephrane/terminal_text.h"

namespace pingwerk {
namespace {

constexpr size_t kShownTextMax = 100; // of an unexpected line

// An unexpected line as the pane shows it: cut, its controls escaped (the
// pane would take a backspace or DC1 as its own).
std::string Shown(std::string_view line) {
    const bool cut = line.size() > kShownTextMax;
    return zephrane::terminal::Escaped(line.substr(0, kShownTextMax), true) + (cut ? "..." : "");
}

void TellEnd(OutputPane &pane, const std::string &path, int status) {
    if (status != -1 && WIFSIGNALED(status)) {
        AppendOutput(pane, "The echo helper %s ended by signal %d before its run was over", path.c_str(),
                     WTERMSIG(status));
    } else if (status != -1 && WIFEXITED(status)) {
        AppendOutput(pane, "The echo helper %s ended with status %d before its run was over", path.c_str(),
                     WEXITSTATUS(status));
    } else {
        AppendOutput(pane, "The echo helper %s ended before its run was over", path.c_str());
    }
}

} // namespace

bool RunEchoHelper(HelperProcess &process, const EchoHelperRoute &route, std::vector<std::string> words,
                   OutputPane &pane, const RecordTaker &taker, uint32_t &endCount) {
    const std::string &path = route.path;
    if (path.empty() || ::access(path.c_str(), F_OK) != 0) {
        AppendOutput(pane, "No ICMP socket may be opened here, and the echo helper %s is missing",
                     path.empty() ? "pingwerk-echo" : path.c_str());
        return false;
    }
    if (::access(path.c_str(), X_OK) != 0) {
        AppendOutput(pane, "No ICMP socket may be opened here, and the echo helper %s is not executable",
                     path.c_str());
        return false;
    }
    words.insert(words.begin(), path);
    words.emplace_back("--records");
    const int started = process.Start(words);
    if (started == ECANCELED) {
        return false;
    }
    if (started != 0) {
        AppendOutput(pane, "The echo helper %s could not be started: %s", path.c_str(), std::strerror(started));
        return false;
    }
    bool ended = false; // its end record came
    bool told = false;  // a line on the pane says what went wrong
    std::string line;
    for (;;) {
        const HelperProcess::ReadResult read = process.ReadLine(line, route.silenceMs);
        if (process.Stopped()) {
            break; // Stop, Cancel or the window's close: no line, whatever came
        }
        if (read == HelperProcess::kEnd) {
            break;
        }
        EchoRecord record;
        if (read == HelperProcess::kLine && !ended && ParseRecord(line, record) &&
            (record.kind == RecordKind::kEnd || taker.take(taker.context, record))) {
            if (record.kind == RecordKind::kEnd) {
                ended = true;
                endCount = record.count;
            }
            continue;
        }
        if (read == HelperProcess::kLine) {
            AppendOutput(pane, "The echo helper sent something unexpected: \"%s\"", Shown(line).c_str());
        } else if (read == HelperProcess::kTooLong) {
            AppendOutput(pane, "The echo helper sent something unexpected: a line of more than %zu characters",
                         HelperProcess::kLineMax);
        } else if (read == HelperProcess::kSilent) {
            AppendOutput(pane, "The echo helper sent nothing for %d s and was ended", (route.silenceMs + 999) / 1000);
        } else {
            AppendOutput(pane, "The echo helper's output could not be read: %s", std::strerror(errno));
        }
        told = true;
        process.Stop();
        break;
    }
    const bool stopped = process.Stopped();
    const int status = process.Wait();
    if (!ended && !told && !stopped) {
        TellEnd(pane, path, status);
    }
    return ended && !told;
}

} // namespace pingwerk
