// echo_helper_run.h - what a Ping and a Traceroute run through pingwerk-echo
// share: the helper started with the run's words and --records, each of its
// record lines handed to the run, and a clear line on the pane for a helper
// that is missing, cannot be started, sends something unexpected, falls
// silent or ends before its end record. A Stop ends it without a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "echo_helper_route.h"
#include "echo_record.h"
#include "helper_process.h"
#include "output_pane.h"

namespace pingwerk {

// Shows one record of the run; false when the record does not belong
// there (the helper then counts as sending something unexpected).
struct RecordTaker {
    void *context = nullptr;
    bool (*take)(void *context, const EchoRecord &record) = nullptr;
};

// Runs route.path with `words` (the form and its settings; --records is
// added) in `process`, which the caller armed when the run began. Returns
// true when the helper finished its run, with the count of its end record.
bool RunEchoHelper(HelperProcess &process, const EchoHelperRoute &route, std::vector<std::string> words,
                   OutputPane &pane, const RecordTaker &taker, uint32_t &endCount);

} // namespace pingwerk
