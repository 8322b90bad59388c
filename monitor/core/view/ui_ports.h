// ui_ports.h - the small interfaces through which the monitor's core speaks
// to its window: status bar, tree pane, hex pane, caption, command state,
// message boxes, the message loop and the file dialogs.
//
// The window implements them (Qt), tests implement them with fakes. Each
// method says from which thread the core calls it. "Any thread" means the
// decoding threads too (pktlink's reader thread, the page thread): the
// window must hand such a call over to its GUI thread (a queued call) and
// must not block in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qmx {

class StatusBarPort {
public:
    virtual ~StatusBarPort() = default;
    // Any thread. Sets the text of one part (0 messages, 1 mode and
    // numbers). The text of part 1 may change once per frame while
    // capturing: the window keeps only the latest text of each part and
    // shows it on its next repaint; it need not show every one.
    virtual void SetStatusText(int part, const char *text) = 0;
};

class TreePanePort {
public:
    virtual ~TreePanePort() = default;
    // Any thread, from inside RowStore. The row store holds rows that the
    // tree does not show yet: the window calls RowStore::Apply on its GUI
    // thread soon (a coalescing timer of 20 to 50 ms keeps batches large).
    // Called once when the store goes from nothing pending to something
    // pending, not once per row.
    virtual void RowsPending() = 0;
    // Any thread (the page thread). Switches the tree's redrawing off or on;
    // on also repaints it.
    virtual void SetRedraw(bool on) = 0;
    // Any thread (the page thread, at the end of a page). Selects the first
    // visible row once the rows pending before this call are applied.
    virtual void SelectFirstVisible() = 0;
    // GUI thread. Gives the keyboard focus to the tree.
    virtual void FocusTree() = 0;
    // GUI thread. Selects no row.
    virtual void ClearSelection() = 0;
};

// A run of characters of the hex pane's text, [first, last).
struct CharRange {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const CharRange &) const = default;
};

class HexPanePort {
public:
    virtual ~HexPanePort() = default;
    // GUI thread. Replaces the pane's text (all black).
    virtual void SetHexText(std::string_view text) = 0;
    // GUI thread. Colours the whole text black, then the ranges red, with
    // the pane's redrawing suspended meanwhile.
    virtual void SetHighlights(std::span<const CharRange> red) = 0;
};

class CaptionPort {
public:
    virtual ~CaptionPort() = default;
    // GUI thread. The main window's caption.
    virtual void SetCaption(const char *text) = 0;
};

class CommandStatePort {
public:
    virtual ~CommandStatePort() = default;
    // GUI thread. Enables or greys a command's menu item and toolbar button.
    virtual void EnableCommand(int id, bool on) = 0;
    // GUI thread. Sets or clears a command's check mark (and its check
    // button's state, as the window's rules say).
    virtual void CheckCommand(int id, bool on) = 0;
};

class MessageBoxPort {
public:
    virtual ~MessageBoxPort() = default;
    // GUI thread (start-up).
    virtual void Beep() = 0;
    // GUI thread. A modal box with one OK button and no owner.
    virtual void ShowMessageBox(const char *text, const char *caption) = 0;
    // GUI thread. A modal question with Yes and No (No the default); true
    // for Yes.
    virtual bool AskYesNo(const char *text, const char *caption) = 0;
};

class MessageLoopPort {
public:
    virtual ~MessageLoopPort() = default;
    // GUI thread. Handles the window messages that are pending, waiting
    // for new ones at most maxMilliseconds; returns when none is left.
    virtual void DispatchPendingMessages(int maxMilliseconds) = 0;
    // GUI thread. Posts a command to the packet window; it runs later,
    // from the message loop, as if the user had chosen it.
    virtual void PostCommand(int id) = 0;
    // GUI thread. True while a Shift key is held.
    virtual bool ShiftHeld() = 0;
};

class FileDialogPort {
public:
    virtual ~FileDialogPort() = default;
    // GUI thread. The open dialog (filter "Network Monitor Files (*.qmx)",
    // pattern "*.qmx", the file must exist). True with the chosen path on OK.
    virtual bool ChooseFileToOpen(std::string *path) = 0;
    // GUI thread. The save dialog, same filter. True with the path on OK.
    virtual bool ChooseFileToSave(std::string *path) = 0;
};

// What the packet view is given of its window. Every pointer must stay
// valid for the life of the view; none may be null.
struct WindowPorts {
    StatusBarPort *status = nullptr;
    TreePanePort *tree = nullptr;
    HexPanePort *hex = nullptr;
    CaptionPort *caption = nullptr;
    CommandStatePort *commands = nullptr;
    MessageBoxPort *messages = nullptr;
    MessageLoopPort *loop = nullptr;
    FileDialogPort *dialogs = nullptr;
};

} // namespace qmx
