// echo_run.h - the frame of one worker run, shared by Ping and Traceroute:
// for its life an ICMP handle is open in the job, the page shows the run
// (Start off, Stop or Cancel on) and the worker owns status part 0; the end
// undoes all three, in reverse.
#pragma once

#include "pingwerk/icmp.h"
#include "pingwerk/page_support.h"
#include "pingwerk/status_line.h"

namespace pingwerk {

class EchoRun {
  public:
    EchoRun(const IcmpApi &icmp, IcmpHandle &handle, StatusLine &status, const RunView &view)
        : icmp_(icmp), handle_(handle), status_(status), view_(view) {
        uint32_t error = 0; // a missing handle shows in every send's status
        handle_ = icmp_.create(icmp_.context, &error);
        view_.Report(true);
        status_.SetBusy(StatusLine::kWorkerStarts);
    }
    ~EchoRun() {
        if (handle_ != nullptr) {
            icmp_.close(icmp_.context, handle_);
            handle_ = nullptr;
        }
        status_.SetBusy(StatusLine::kWorkerEnds);
        view_.Report(false);
    }
    EchoRun(const EchoRun &) = delete;
    EchoRun &operator=(const EchoRun &) = delete;

  private:
    const IcmpApi &icmp_;
    IcmpHandle &handle_;
    StatusLine &status_;
    const RunView &view_;
};

} // namespace pingwerk
