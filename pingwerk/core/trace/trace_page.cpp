// trace_page.cpp - the handlers of the Traceroute page and its worker's life.
#include "trace_page.h"

#include "address.h"
#include "history.h"

namespace pingwerk {

TracePage::TracePage(const TraceEnvironment &env) : env_(env) {}

TracePage::~TracePage() { Close(); }

bool TracePage::Open() {
    LoadHistory(kTraceHistory, history_);
    job_.exit = 0;
    if (!worker_.Start(Run, this)) {
        return false;
    }
    open_ = true;
    return true;
}

void TracePage::Close() {
    if (!open_) {
        return;
    }
    open_ = false;
    EndRun();
    worker_.Finish(); // after the hop in progress
    SaveHistory(kTraceHistory, kHistoryLimit, history_);
}

void TracePage::Run(void *self) {
    auto *page = static_cast<TracePage *>(self);
    if (page->job_.exit.load() != 0) {
        return;
    }
    if (UsesHelper(page->env_.helper)) {
        RunTraceThroughHelper(page->job_, page->env_);
    } else {
        RunTrace(page->job_, page->env_);
    }
}

bool TracePage::OnStart(std::string_view destination) {
    destination = destination.substr(0, kDestinationMax);
    if (destination.empty()) {
        return false;
    }
    const uint32_t address = ParseAddress(destination);
    if (address == 0) {
        return false;
    }
    job_.destination = address;
    worker_.Wake();
    if (!chosenFromList_) {
        AddToHistory(history_, destination);
    }
    return true;
}

void TracePage::OnCancel() {
    env_.status->SetStatusText("  Cancelling traceroute...");
    job_.cancel = 1;
    job_.helper.Stop(); // a run through the helper ends at once
}

} // namespace pingwerk
