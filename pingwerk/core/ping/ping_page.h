// ping_page.h - the Ping page without its widgets: the handlers of its
// controls, its worker and its destination history. The window wires its
// controls to these; tests drive them directly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ping.h"
#include "wake_event.h"

namespace pingwerk {

class PingPage {
  public:
    enum Requests { kOne, kFour, kUntilStoppedChoice, kOther };
    enum StartResult { kNothing, kHostNotFound, kStarted };

    explicit PingPage(const PingEnvironment &env);
    ~PingPage();
    PingPage(const PingPage &) = delete;
    PingPage &operator=(const PingPage &) = delete;

    // Page initialisation: defaults, the worker, the "PingIP" history.
    bool Open();
    // Asks the run in progress and the worker to end, without waiting; the
    // window waits for WorkerWaiting while it goes on drawing, then closes.
    void EndRun() {
        job_.stop = 1;
        job_.exit = 1;
        job_.helper.Stop();
    }
    bool IsOpen() const { return open_; }
    // Page destruction: ends a run in progress, ends the worker, saves the
    // history. Safe to call twice.
    void Close();

    // "Buffer size" and "TTL" fields, on every change.
    void OnBufferSizeText(std::string_view text);
    void OnTtlText(std::string_view text);
    // A "Requests" button; true when the Other field is to be emptied.
    bool OnRequests(Requests choice);
    // The Other field, on every change; true when "Other" is to be checked
    // (the window then checks it, which calls OnRequests(kOther), and puts
    // the caret after the first character).
    bool OnOtherFieldText(std::string_view text, bool otherChecked) const;
    // The Destination box: typed into, or an item chosen from its list.
    void OnDestinationEdited() { chosenFromList_ = false; }
    void OnDestinationChosen() { chosenFromList_ = true; }
    StartResult OnStart(std::string_view destination, std::string_view otherField);
    // Ends a run on the page's own layer after the request in progress, and
    // one through the helper at once.
    void OnStop() {
        job_.stop = 1;
        job_.helper.Stop();
    }

    // The destination history, first item first (the window's thread only).
    const std::vector<std::string> &History() const { return history_; }
    PingJob &Job() { return job_; }
    bool WorkerWaiting() const { return worker_.Waiting(); }

  private:
    static void Run(void *self);

    PingEnvironment env_;
    PingJob job_;
    PageWorker worker_;
    std::vector<std::string> history_;
    bool chosenFromList_ = false;
    bool open_ = false;
};

} // namespace pingwerk
