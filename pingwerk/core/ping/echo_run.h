// echo_run.h - the frame of one worker run, shared by Ping and Traceroute:
// for its life the page shows the run (Start off, Stop or Cancel on) and the
// worker owns status part 0 (RunFrame); a run on the page's own ICMP layer
// also holds a handle in the job (EchoRun). The end undoes them, in reverse.
#pragma once

#include "icmp.h"
#include "page_support.h"
#include "status_line.h"

namespace pingwerk {

class RunFrame {
  public:
    RunFrame(StatusLine &status, const RunView &view) : status_(status), view_(view) {
        view_.Report(true);
        status_.SetBusy(StatusLine::kWorkerStarts);
    }
    ~RunFrame() {
        status_.SetBusy(StatusLine::kWorkerEnds);
        view_.Report(false);
    }
    RunFrame(const RunFrame &) = delete;
    RunFrame &operator=(const RunFrame &) = delete;

  private:
    StatusLine &status_;
    const RunView &view_;
};

class EchoRun {
  public:
    EchoRun(const IcmpApi &icmp, IcmpHandle &handle, StatusLine &status, const RunView &view)
        : handle_(handle), owned_(OpenInto(icmp, handle)), frame_(status, view) {}
    ~EchoRun() {
        handle_ = nullptr;
        owned_.reset(); // before the frame ends
    }
    EchoRun(const EchoRun &) = delete;
    EchoRun &operator=(const EchoRun &) = delete;

  private:
    // Opens a handle and shows it in the job, before the page shows the run.
    static OwnedIcmpHandle OpenInto(const IcmpApi &icmp, IcmpHandle &handle) {
        uint32_t error = 0; // a missing handle shows in every send's status
        OwnedIcmpHandle owned = OpenIcmpHandle(icmp, &error);
        handle = owned.get();
        return owned;
    }

    IcmpHandle &handle_; // the job's view of owned_
    OwnedIcmpHandle owned_;
    RunFrame frame_;
};

} // namespace pingwerk
