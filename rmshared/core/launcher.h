// launcher.h - the uninstall launcher's main sequence, free of Qt and of
// process control: a variant's configuration, the window it talks to and the
// starter of the uninstaller are handed in, so tests drive it with fakes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rmshared {

// One application's shared components: file names in the shared folder.
struct ComponentList {
    const char *const *files;
    int count;
};

// A row of a command-line variant's table: an application name, compared
// without regard to case, and its list (lists may be shared by rows).
struct ApplicationRow {
    const char *name;
    const ComponentList *components;
};

// What tells the four builds apart; each is fixed when its program is built.
struct VariantConfig {
    const char *program;            // "rmshared_ocx", ...
    const char *caption;            // string 1
    // The application key's tail for the fixed variants ("SOFTWARE\Zephrane\"
    // followed by it); nullptr when the command line names the application.
    const char *fixedProduct;
    const ApplicationRow *rows;     // command-line variants
    int rowCount;
    const ComponentList *fixedList; // fixed variants
    bool reportMissingFirstLog;     // message box, or a silent exit
    const char *waitDialogName;     // object name of the wait dialog
};

inline constexpr const char *kConfirmText =
    "Are you sure you want to completely remove the selected application and all of its components?";
inline constexpr const char *kCountNotLoweredText = "Shared Count could not be decremented.";
inline constexpr const char *kMissingLogText = "Get deinstall LOG PATH FAILED";
inline constexpr const char *kMissingLogCaption = "The log file is...";
inline constexpr const char *kSharedCountsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEPHRANE";

// The window side: message boxes and the wait dialog.
class LauncherUi {
public:
    virtual ~LauncherUi() = default;
    // A Yes/No question; true only for Yes.
    virtual bool AskYesNo(const char *text, const char *caption) = 0;
    virtual void ShowMessage(const char *text, const char *caption) = 0;
    virtual void ShowWaitDialog() = 0;
    virtual void CloseWaitDialog() = 0;
};

// Starts the uninstaller. program is its full path; arguments[0] is what it
// receives in the place of its own name.
class UninstallerStarter {
public:
    virtual ~UninstallerStarter() = default;
    // 0 when program is a file this process may execute, else an errno
    // value saying why it cannot be started.
    virtual int CheckStartable(const std::string &program) = 0;
    // Runs it and waits for its end; 0 when it could be started.
    virtual int RunAndWait(const std::string &program, const std::vector<std::string> &arguments) = 0;
    // Replaces this process by it; returns only when that failed (-1).
    virtual int Replace(const std::string &program, const std::vector<std::string> &arguments) = 0;
};

// The application's components: the fixed list, or the row whose name
// equals the application's without regard to case (empty when none does).
ComponentList ComponentsOf(const VariantConfig &variant, std::string_view application);

// The longest log path a "Key%d" value may hold: 256 bytes with the NUL.
inline constexpr size_t kMaxLogPath = 255;

// The numbers of the older installations whose "Key%d" values exist among
// valueNames (any letter case, no leading zeros), from 2 up to installNo,
// highest first.
std::vector<uint32_t> OlderInstallations(const std::vector<std::string> &valueNames, uint32_t installNo);

// The whole run. windowsDirectory stands for the Windows directory and must
// be absolute. Returns the exit code: 0, or 1 when the uninstaller cannot
// be started or a log path is refused.
int RunLauncher(const VariantConfig &variant, std::string_view application,
                const std::string &windowsDirectory, LauncherUi &ui, UninstallerStarter &starter);

} // namespace rmshared
