// monitor_frame.h - the main window's logic, free of Qt: the command
// handling with its three phases (no adapter, adapter open, capturing), the
// adapter commands, forwarding to the command targets, and the end of the
// program. The Qt main window implements the ports and hands every menu,
// accelerator and toolbar command to OnCommand.
#pragma once

#include <string>
#include <vector>

#include "capture_link.h"
#include "ui_ports.h"

namespace qmx::ui {

inline constexpr const char *kCaption = "Zephrane Network Monitor";
inline constexpr size_t kMaxCommandTargets = 10;

// Where a command came from: a view switch chosen from the menu or by its
// accelerator has its toolbar button toggled first; the toolbar's own
// click has toggled it already.
enum class CommandSource { Menu, Toolbar };

// A window that takes forwarded commands (the packet window).
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    virtual void OnCommand(int id) = 0;
};

// What the frame asks of its main window beyond the core's ports.
class FramePort {
public:
    virtual ~FramePort() = default;
    // The Open Adapter dialog: the entries listed, the first selected. True
    // with the chosen entry's text on OK.
    virtual bool ChooseAdapter(const std::vector<std::string> &entries, std::string *chosen) = 0;
    virtual void ToggleToolbarButton(int id) = 0;
    virtual void ShowAbout() = 0;
    virtual void ShowHelpTopics() = 0;
    // Edit, Filter: the Filter Settings dialog on the capture link.
    virtual void ShowFilterSettings(CaptureLink &link) = 0;
    virtual void EndMessageLoop() = 0;
};

struct FramePorts {
    CommandStatePort *commands = nullptr;
    CaptionPort *caption = nullptr;
    StatusBarPort *status = nullptr;
    FramePort *window = nullptr;
};

class MonitorFrame {
public:
    MonitorFrame(CaptureLink &link, const FramePorts &ports);

    // False when the ten places are taken.
    bool AddCommandTarget(CommandTarget *target);
    void OnCommand(int id, CommandSource source);
    // Sends a command to every target, in order.
    void Forward(int id);

    void OpenAdapter();
    void CloseAdapter();
    // The capture service went away (the link is disconnected): the
    // commands go back to the no-adapter phase, so that Open Adapter can
    // start a new service. The view reports the loss itself.
    void ServiceLost();
    // Exit, and the main window's destruction: an open adapter is closed,
    // then the message loop ends.
    void Exit();

    bool adapterOpen() const { return adapterOpen_; }

private:
    void SetCaptureState(int id);
    // Open Adapter enabled; Close Adapter and the capture commands greyed.
    void ShowNoAdapter();
    void ReplayFromStart();

    CaptureLink &link_;
    FramePorts ports_;
    std::vector<CommandTarget *> targets_;
    bool adapterOpen_ = false;
    std::string replayAdapter_; // the bound adapter when it is a replay, else empty
};

} // namespace qmx::ui
