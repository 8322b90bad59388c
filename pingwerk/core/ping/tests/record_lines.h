// record_lines.h - a record sink for the workers' tests: each record as the
// line pingwerk-echo --records would print.
#pragma once

#include <string>
#include <vector>

#include "echo_record.h"

namespace pingwerk::testing {

struct RecordLines {
    std::vector<std::string> lines;
    RecordSink Sink() {
        return RecordSink{this, [](void *context, const EchoRecord &record) {
                              char line[kRecordLineMax];
                              static_cast<RecordLines *>(context)->lines.emplace_back(line,
                                                                                      FormatRecord(record, line));
                          }};
    }
};

} // namespace pingwerk::testing
