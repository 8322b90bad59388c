// monitor_frame.cpp - command handling, adapters, forwarding.
#include "monitor_frame.h"

#include <cstdio>

#include "adapter_choice.h"
#include "command_table.h"

namespace qmx::ui {

namespace {
// How the capture service describes its replay adapters ("Replay of FILE",
// "Replay (fast) of FILE").
constexpr const char *kReplayDescription = "Replay";
} // namespace

MonitorFrame::MonitorFrame(CaptureLink &link, const FramePorts &ports) : link_(link), ports_(ports) {}

bool MonitorFrame::AddCommandTarget(CommandTarget *target) {
    if (targets_.size() >= kMaxCommandTargets) return false;
    targets_.push_back(target);
    return true;
}

void MonitorFrame::Forward(int id) {
    for (CommandTarget *target : targets_) target->OnCommand(id);
}

void MonitorFrame::OnCommand(int id, CommandSource source) {
    const CommandInfo *command = FindCommand(id);
    if (command == nullptr) return;
    switch (command->action) {
    case CommandAction::Forward:
        Forward(id);
        break;
    case CommandAction::ViewSwitch:
        if (source == CommandSource::Menu) ports_.window->ToggleToolbarButton(id);
        Forward(id);
        break;
    case CommandAction::CaptureState: {
        const bool replay = id != kCmdStop && !replayAdapter_.empty();
        if (replay) link_.Unbind();
        SetCaptureState(id);
        Forward(id);
        if (replay) ReplayFromStart();
        break;
    }
    case CommandAction::OpenAdapter:
        OpenAdapter();
        break;
    case CommandAction::CloseAdapter:
        CloseAdapter();
        break;
    case CommandAction::Exit:
        Exit();
        break;
    case CommandAction::FilterDialog:
        ports_.window->ShowFilterSettings(link_);
        break;
    case CommandAction::HelpTopics:
        ports_.window->ShowHelpTopics();
        break;
    case CommandAction::About:
        ports_.window->ShowAbout();
        break;
    }
}

void MonitorFrame::SetCaptureState(int id) {
    CommandStatePort &c = *ports_.commands;
    if (id == kCmdStop) {
        ShowCaptureStopped(c);
        return;
    }
    c.CheckCommand(id, true);
    for (int disabled : {kCmdToScreen, kCmdToDisk, kCmdCloseAdapter}) c.EnableCommand(disabled, false);
}

// A replay adapter plays its file once, from the bind on; frames that come
// while no capture runs are dropped. So a capture on a replay adapter
// unbinds it before the capture starts and binds it again after: the file
// plays from its start into the capture, and nothing of the old play does.
void MonitorFrame::ReplayFromStart() { link_.Bind(replayAdapter_.c_str()); }

void MonitorFrame::OpenAdapter() {
    std::vector<std::string> entries;
    for (const AdapterEntry &adapter : link_.ListAdapters()) {
        entries.push_back(AdapterEntryText(adapter.name.c_str(), adapter.description.c_str()));
    }
    std::string chosen;
    if (!ports_.window->ChooseAdapter(entries, &chosen)) return;
    if (const auto choice = ParseAdapterChoice(chosen)) {
        // A bind that fails is not reported: the capture then delivers no frames.
        link_.Bind(choice->name.c_str());
        if (choice->description.rfind(kReplayDescription, 0) == 0) replayAdapter_ = choice->name;
        char caption[320];
        std::snprintf(caption, sizeof caption, "%s - [%s]", kCaption, choice->description.c_str());
        ports_.caption->SetCaption(caption);
    }
    CommandStatePort &c = *ports_.commands;
    c.EnableCommand(kCmdOpenAdapter, false);
    for (int enabled : {kCmdCloseAdapter, kCmdToScreen, kCmdToDisk, kCmdStop}) c.EnableCommand(enabled, true);
    adapterOpen_ = true;
}

void MonitorFrame::CloseAdapter() {
    link_.Unbind();
    ShowNoAdapter();
    ports_.status->SetStatusText(0, "Adapter closed");
}

void MonitorFrame::ServiceLost() {
    if (!adapterOpen_) return;
    ShowNoAdapter();
}

void MonitorFrame::ShowNoAdapter() {
    replayAdapter_.clear();
    CommandStatePort &c = *ports_.commands;
    c.CheckCommand(kCmdToScreen, false);
    c.CheckCommand(kCmdToDisk, false);
    c.EnableCommand(kCmdOpenAdapter, true);
    for (int disabled : {kCmdCloseAdapter, kCmdToScreen, kCmdToDisk, kCmdStop}) c.EnableCommand(disabled, false);
    adapterOpen_ = false;
    ports_.caption->SetCaption(kCaption);
}

void MonitorFrame::Exit() {
    if (adapterOpen_) CloseAdapter();
    ports_.window->EndMessageLoop();
}

} // namespace qmx::ui
