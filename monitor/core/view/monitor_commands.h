// monitor_commands.h - the command ids of the monitor's menus, accelerators
// and toolbar, shared by the core (command state) and the window.
#pragma once

#include "ui_ports.h"

namespace qmx {

enum MonitorCommand : int {
    kCmdClear = 40002,
    kCmdOpenAdapter = 40006,
    kCmdCloseAdapter = 40007,
    kCmdExit = 40008,
    kCmdAbout = 40009,
    kCmdFilter = 40010,
    kCmdToDisk = 40011,
    kCmdStop = 40012,
    kCmdToScreen = 40014,
    kCmdOpen = 40015,
    kCmdClose = 40016,
    kCmdLevel1 = 40017, // Level n is kCmdLevel1 + n - 1, n = 1 to 5
    kCmdLevel5 = 40021,
    kCmdDetails = 40022,
    kCmdSave = 40024,
    kCmdSaveAs = 40025,
    kCmdRefresh = 40026,
    kCmdPrint = 40038,
    kCmdHelpTopics = 40039,
};

// The command state of an open adapter with no capture running, as Stop
// leaves it: To Screen and To Disk unchecked; To Screen, To Disk and Close
// Adapter enabled. Whoever ends a capture applies it, so that the menus
// follow the capture's real phase.
inline void ShowCaptureStopped(CommandStatePort &commands) {
    commands.CheckCommand(kCmdToScreen, false);
    commands.CheckCommand(kCmdToDisk, false);
    for (int enabled : {kCmdToScreen, kCmdToDisk, kCmdCloseAdapter}) commands.EnableCommand(enabled, true);
}

} // namespace qmx
