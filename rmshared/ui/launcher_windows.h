// launcher_windows.h - the launcher's two faces: Qt message boxes and the
// wait dialog on a display, standard error for scripts without one.
#pragma once

#include <memory>

#include "launcher.h"

class QDialog;

namespace rmshared {

// Messages on standard error; the question counts as Yes only when the
// environment says so (ZEPHRANE_CONFIRM=yes), else it is printed and No.
class ConsoleUi : public LauncherUi {
public:
    explicit ConsoleUi(bool confirmed) : confirmed_(confirmed) {}
    bool AskYesNo(const char *text, const char *caption) override;
    void ShowMessage(const char *text, const char *caption) override;
    void ShowWaitDialog() override {}
    void CloseWaitDialog() override {}

private:
    bool confirmed_;
};

// Message boxes and the "Please wait..." dialog; needs a QApplication.
class WindowUi : public LauncherUi {
public:
    WindowUi(const char *waitDialogName, bool confirmed);
    ~WindowUi() override;
    bool AskYesNo(const char *text, const char *caption) override;
    void ShowMessage(const char *text, const char *caption) override;
    void ShowWaitDialog() override;
    void CloseWaitDialog() override;
    // Lets the wait dialog paint while an uninstaller runs.
    static void ProcessEvents();

private:
    const char *waitDialogName_;
    bool confirmed_;
    std::unique_ptr<QDialog> wait_;
};

} // namespace rmshared
