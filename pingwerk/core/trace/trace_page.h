// trace_page.h - the Traceroute page without its widgets: the handlers of
// its controls, its worker and its destination history.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "trace.h"
#include "wake_event.h"

namespace pingwerk {

constexpr size_t kDestinationMax = 63; // characters of the Destination text read

class TracePage {
  public:
    explicit TracePage(const TraceEnvironment &env);
    ~TracePage();
    TracePage(const TracePage &) = delete;
    TracePage &operator=(const TracePage &) = delete;

    // Page initialisation: the "TraceIP" history and the worker.
    bool Open();
    // Asks the run in progress and the worker to end, without waiting; the
    // window waits for WorkerWaiting while it goes on drawing, then closes.
    void EndRun() {
        job_.cancel = 1;
        job_.exit = 1;
        job_.helper.Stop();
    }
    bool IsOpen() const { return open_; }
    // Page destruction: cancels a run, ends the worker, saves the history.
    void Close();

    void OnDestinationEdited() { chosenFromList_ = false; }
    void OnDestinationChosen() { chosenFromList_ = true; }
    // True when a run was started; a text that gives no address does nothing.
    bool OnStart(std::string_view destination);
    void OnCancel();

    const std::vector<std::string> &History() const { return history_; }
    TraceJob &Job() { return job_; }
    bool WorkerWaiting() const { return worker_.Waiting(); }

  private:
    static void Run(void *self);

    TraceEnvironment env_;
    TraceJob job_;
    PageWorker worker_;
    std::vector<std::string> history_;
    bool chosenFromList_ = false;
    bool open_ = false;
};

} // namespace pingwerk
