// command_table.cpp - the commands of the monitor and the toolbar's order.
#include "command_table.h"

#include <algorithm>

namespace qmx::ui {

namespace {

using A = CommandAction;
using M = Menu;

// {id, menu, menu text, tooltip, accelerator, separator, checkable, checked, enabled, action}
constexpr CommandInfo kCommands[] = {
    {kCmdOpen, M::File, "&Open...", "Open File", nullptr, false, false, false, true, A::Forward},
    {kCmdClose, M::File, "&Close", "Close File", nullptr, false, false, false, true, A::Forward},
    {kCmdSave, M::File, "&Save", "Save", nullptr, false, false, false, true, A::Forward},
    {kCmdSaveAs, M::File, "Save &As...", "Save As", nullptr, false, false, false, true, A::Forward},
    {kCmdOpenAdapter, M::File, "Open &Adapter...", "Open Adapter", nullptr, true, false, false, true, A::OpenAdapter},
    {kCmdCloseAdapter, M::File, "Close A&dapter", "Close Adapter", nullptr, false, false, false, false, A::CloseAdapter},
    {kCmdPrint, M::File, "&Print...", nullptr, nullptr, true, false, false, false, A::Forward},
    {kCmdExit, M::File, "E&xit", nullptr, nullptr, true, false, false, true, A::Exit},
    {kCmdFilter, M::Edit, "&Filter", "Set Filter", nullptr, false, false, false, true, A::FilterDialog},
    {kCmdDetails, M::View, "&Details", "Details", nullptr, false, true, true, true, A::ViewSwitch},
    {kCmdLevel1, M::View, "Level &1", "Level 1", "Alt+1", true, true, true, true, A::ViewSwitch},
    {LevelCommand(2), M::View, "Level &2", "Level 2", "Alt+2", false, true, true, true, A::ViewSwitch},
    {LevelCommand(3), M::View, "Level &3", "Level 3", "Alt+3", false, true, true, true, A::ViewSwitch},
    {LevelCommand(4), M::View, "Level &4", "Level 4", "Alt+4", false, true, true, true, A::ViewSwitch},
    {kCmdLevel5, M::View, "Level &5", "Level 5", "Alt+5", false, true, true, true, A::ViewSwitch},
    {kCmdRefresh, M::View, "&Refresh\tF5", nullptr, "F5", true, false, false, true, A::Forward},
    {kCmdClear, M::View, "&Clear", "Clear", nullptr, false, false, false, true, A::Forward},
    {kCmdToScreen, M::Capture, "To &Screen", "Capture to Screen", nullptr, false, true, false, false, A::CaptureState},
    {kCmdToDisk, M::Capture, "To &Disk", "Capture to Disk", nullptr, false, true, false, false, A::CaptureState},
    {kCmdStop, M::Capture, "St&op", "Stop Capturing", nullptr, false, true, false, false, A::CaptureState},
    {kCmdHelpTopics, M::Help, "&Help Topics", nullptr, nullptr, false, false, false, true, A::HelpTopics},
    {kCmdAbout, M::Help, "&About...", nullptr, nullptr, true, false, false, true, A::About},
};

constexpr MenuInfo kMenus[] = {
    {M::File, "&File"}, {M::Edit, "&Edit"}, {M::View, "&View"}, {M::Capture, "&Capture"}, {M::Help, "&Help"},
};

constexpr int G = kToolbarGap;
constexpr std::array<int, kToolbarButtonCount> kToolbar = {
    G, kCmdOpen, kCmdClose, kCmdSave,
    G, kCmdOpenAdapter, kCmdCloseAdapter,
    G, kCmdFilter,
    G, kCmdDetails,
    G, kCmdLevel1, LevelCommand(2), LevelCommand(3), LevelCommand(4), kCmdLevel5,
    G, kCmdClear,
    G, kCmdToScreen, kCmdToDisk, kCmdStop,
};

} // namespace

std::span<const CommandInfo> Commands() { return kCommands; }

const CommandInfo *FindCommand(int id) {
    for (const CommandInfo &c : kCommands) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

std::span<const MenuInfo> Menus() { return kMenus; }

std::span<const int, kToolbarButtonCount> ToolbarButtons() { return kToolbar; }

int ToolbarImage(int id) {
    if (id == kToolbarGap) return -1;
    int image = 0;
    for (int button : kToolbar) {
        if (button == id) return image;
        if (button != kToolbarGap) ++image;
    }
    return -1;
}

bool IsCaptureCommand(int id) { return id == kCmdToScreen || id == kCmdToDisk || id == kCmdStop; }

int LevelOfCommand(int id) { return id >= kCmdLevel1 && id <= kCmdLevel5 ? id - kCmdLevel1 + 1 : 0; }

} // namespace qmx::ui
