// echo_run.h - the frame of one worker run, shared by Ping and Traceroute:
// for its life an ICMP handle is open in the job, the page shows the run
// (Start off, Stop or Cancel on) and the worker owns status part 0; the end
// undoes all three, in reverse.
#pragma once

#include "icmp.h"
#include "page_support.h"
#include "status_line.h"

namespace pingwerk {

class EchoRun {
  public:
    EchoRun(const IcmpApi &icmp, IcmpHandle &handle, StatusLine &status, const RunView &view)
        : handle_(handle), owned_(OpenNoting(icmp)), status_(status), view_(view) {
        handle_ = owned_.get();
        view_.Report(true);
        status_.SetBusy(StatusLine::kWorkerStarts);
    }
    ~EchoRun() {
        handle_ = nullptr;
        owned_.reset();
        status_.SetBusy(StatusLine::kWorkerEnds);
        view_.Report(false);
    }
    EchoRun(const EchoRun &) = delete;
    EchoRun &operator=(const EchoRun &) = delete;

  private:
    static OwnedIcmpHandle OpenNoting(const IcmpApi &icmp) {
        uint32_t error = 0; // a missing handle shows in every send's status
        return OpenIcmpHandle(icmp, &error);
    }

    IcmpHandle &handle_; // the job's view of owned_
    OwnedIcmpHandle owned_;
    StatusLine &status_;
    const RunView &view_;
};

} // namespace pingwerk
