// time_query.h - the client side of TIME, shared by timeclient's window and
// its command line: one query of a host's clock and the text to show.
#pragma once

#include <cstddef>
#include <string>

namespace zephrane::timeprog {

// The query dialog reads at most this many characters of the host name.
inline constexpr size_t kMaxHostLength = 49;

enum class TimeOutcome { Shown, NoHost, ClientCreationFailed, RpcFailed };

struct TimeResult {
    TimeOutcome outcome;
    // The message box text: the time text, "No host specified",
    // "Client Creation Failed" or "RPC FAILED ".
    std::string text;
};

// Asks `host` for its time over UDP with a time-out of 25 s. Creating the
// client resolves the host name (failing: "Client Creation Failed"); the
// call goes to the port that the host's port mapper names for TIME, and
// fails ("RPC FAILED ") also when no TIME server is registered there.
TimeResult QueryTime(const std::string &host);

} // namespace zephrane::timeprog
