// page_support.h - small pieces the Ping and Traceroute pages share: how a
// worker tells its page that a run starts and ends, and the number fields.
#pragma once

#include <cstdint>
#include <string_view>

namespace pingwerk {

// Called by a worker when a run starts (true: Start off, Stop or Cancel on)
// and when it ends (false), from the worker's thread.
struct RunView {
    void *context = nullptr;
    void (*running)(void *context, bool running) = nullptr;

    void Report(bool isRunning) const {
        if (running != nullptr) {
            running(context, isRunning);
        }
    }
};

// A number field read as an unsigned number: digits only (blanks around
// them allowed), at most 4294967295; 0 when it is not such a number.
uint32_t ReadUnsignedField(std::string_view text);

} // namespace pingwerk
