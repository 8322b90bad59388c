// ping_page.cpp - the handlers of the Ping page and its worker's life.
#include "ping_page.h"

#include "address.h"
#include "history.h"

namespace pingwerk {

PingPage::PingPage(const PingEnvironment &env) : env_(env) {}

PingPage::~PingPage() { Close(); }

bool PingPage::Open() {
    job_.exit = 0;
    job_.interval = 1000;
    job_.count = 4;
    job_.bufferSize = kMinBufferSize;
    job_.ttl = 32;
    if (!worker_.Start(Run, this)) {
        return false;
    }
    open_ = true;
    LoadHistory(kPingHistory, history_);
    return true;
}

void PingPage::Close() {
    if (!open_) {
        return;
    }
    open_ = false;
    EndRun();
    worker_.Finish(); // after the request in progress
    SaveHistory(kPingHistory, kHistoryLimit, history_);
}

void PingPage::Run(void *self) {
    auto *page = static_cast<PingPage *>(self);
    if (page->job_.exit.load() != 0) {
        return;
    }
    if (UsesHelper(page->env_.helper)) {
        RunPingThroughHelper(page->job_, page->env_);
    } else {
        RunPing(page->job_, page->env_);
    }
}

void PingPage::OnBufferSizeText(std::string_view text) {
    job_.bufferSize = static_cast<int>(ReadUnsignedField(text));
}

void PingPage::OnTtlText(std::string_view text) { job_.ttl = static_cast<int>(ReadUnsignedField(text)); }

bool PingPage::OnRequests(Requests choice) {
    switch (choice) {
    case kOne:
        job_.count = 1;
        return true;
    case kFour:
        job_.count = 4;
        return true;
    case kUntilStoppedChoice:
        job_.count = kUntilStopped;
        return true;
    case kOther:
        job_.count = kCountFromOtherField;
        return false;
    }
    return false;
}

bool PingPage::OnOtherFieldText(std::string_view text, bool otherChecked) const {
    return !otherChecked && ReadUnsignedField(text) > 0;
}

PingPage::StartResult PingPage::OnStart(std::string_view destination, std::string_view otherField) {
    if (job_.count.load() != 1) {
        env_.pane->Clear(); // single requests add to the output before
    }
    if (job_.count.load() == kCountFromOtherField) {
        job_.count = static_cast<int>(ReadUnsignedField(otherField));
    }
    if (destination.empty()) {
        return kNothing;
    }
    const uint32_t address = ParseAddress(destination);
    if (address == 0) {
        AppendOutput(*env_.pane, "Host name not found");
        return kHostNotFound;
    }
    job_.destination = address;
    worker_.Wake();
    if (!chosenFromList_) {
        AddToHistory(history_, destination);
    }
    return kStarted;
}

} // namespace pingwerk
