// command_table.h - the monitor's commands as data: ids, menus, menu texts,
// tooltips, accelerators, toolbar buttons and their start states, and the
// toolbar's order with its gaps.
//
// The window builds its menus and toolbar from these tables alone, so a
// command's text, id or place is changed here and nowhere else. Qt-free.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "monitor_commands.h"

namespace qmx::ui {

// Level n of the View menu, n = 1 to 5.
constexpr int LevelCommand(int n) { return kCmdLevel1 + n - 1; }

enum class Menu { File, Edit, View, Capture, Help };

// What the main window does with a command before (or instead of) sending
// it to its command targets.
enum class CommandAction {
    Forward,        // sent to every command target
    ViewSwitch,     // toolbar button synchronised, then forwarded
    CaptureState,   // command state of the capture commands, then forwarded
    OpenAdapter,
    CloseAdapter,
    Exit,
    FilterDialog,   // the Filter Settings dialog, hooked in one place
    HelpTopics,
    About,
};

struct CommandInfo {
    int id;
    Menu menu;
    const char *menuText;     // with the "&" of its mnemonic
    const char *tooltip;      // nullptr: the command has no tooltip string
    const char *accelerator;  // key sequence text ("Alt+1", "F5") or nullptr
    bool separatorBefore;     // a line above the item in its menu
    bool checkable;           // a check mark in the menu, a check button on the toolbar
    bool checkedAtStart;
    bool enabledAtStart;
    CommandAction action;
};

// All commands in menu order.
std::span<const CommandInfo> Commands();
// The command of an id, or nullptr.
const CommandInfo *FindCommand(int id);

// The menu bar's menus in order, with their titles.
struct MenuInfo {
    Menu menu;
    const char *title;
};
std::span<const MenuInfo> Menus();

// The toolbar in order: a command id, or kToolbarGap for a gap. Each
// command button shows the image of the same index in ToolbarImageOrder.
inline constexpr int kToolbarGap = 0;
inline constexpr int kToolbarButtonCount = 23;
inline constexpr int kToolbarImageCount = 16;
std::span<const int, kToolbarButtonCount> ToolbarButtons();
// The image index (0 to 15) of a toolbar command, -1 for others.
int ToolbarImage(int id);

// CheckCommand leaves the toolbar button alone for these: their buttons
// are push buttons.
bool IsCaptureCommand(int id);
// Level 1 to Level 5: the level (1 to 5), else 0.
int LevelOfCommand(int id);

} // namespace qmx::ui
