// launcher.cpp - the main sequence: confirmation, the wait dialog, every
// older installation handed to the uninstaller in turn, then the first one,
// whose uninstaller replaces this program.
#include "launcher.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared_components.h"
#include "uninstaller_arguments.h"
#include "zephrane/registry.h"

namespace rmshared {

namespace reg = zephrane::registry;

ComponentList ComponentsOf(const VariantConfig &variant, std::string_view application) {
    if (variant.fixedProduct) return *variant.fixedList;
    for (int i = 0; i < variant.rowCount; ++i) {
        const ApplicationRow &row = variant.rows[i];
        if (std::strlen(row.name) == application.size() &&
            strncasecmp(row.name, application.data(), application.size()) == 0)
            return *row.components;
    }
    return {nullptr, 0};
}

static std::string ApplicationKey(const VariantConfig &variant, std::string_view application) {
    if (variant.fixedProduct) return std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zephrane\\") + variant.fixedProduct;
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEPHRANE\\" + std::string(application);
}

static void LowerAll(const VariantConfig &variant, const ComponentList &components, const std::string &folder,
                     LauncherUi &ui) {
    for (int i = 0; i < components.count; ++i) LowerSharedCount(variant, components.files[i], folder, ui);
}

static bool ReadLogPath(const reg::Key &key, uint32_t installation, std::string &path) {
    char name[16];
    std::snprintf(name, sizeof name, "Key%u", installation);
    reg::Value value;
    if (reg::ReadValue(key, name, value) != reg::REG_OK || value.type != reg::ValueType::String) return false;
    path = value.text.substr(0, std::min<size_t>(value.text.size(), 255));
    return true;
}

static void ReportNotStarted(const VariantConfig &variant, const std::string &program, LauncherUi &ui) {
    std::string text = "Could not start " + program + ": " + std::strerror(errno);
    ui.ShowMessage(text.c_str(), variant.caption);
}

int RunLauncher(const VariantConfig &variant, std::string_view application, const std::string &windowsDirectory,
                LauncherUi &ui, UninstallerStarter &starter) {
    if (!ui.AskYesNo(kConfirmText, variant.caption)) return 0;
    ui.ShowWaitDialog();

    reg::Key key;
    reg::Value installs;
    if (reg::OpenKey(ApplicationKey(variant, application), key) != reg::REG_OK ||
        reg::ReadValue(key, "InstallNo", installs) != reg::REG_OK || installs.type != reg::ValueType::Dword) {
        ui.CloseWaitDialog();
        return 0;
    }
    // The uninstaller is looked up in the Windows directory, which also
    // becomes the current one; it is named by its full path, never searched.
    if (chdir(windowsDirectory.c_str()) != 0) {
        std::string text = "Cannot change to the Windows directory " + windowsDirectory + ": " + std::strerror(errno);
        ui.CloseWaitDialog();
        ui.ShowMessage(text.c_str(), variant.caption);
        return 1;
    }
    const std::string program = windowsDirectory + "/uninst.exe";
    const std::string folder = SharedFolder(windowsDirectory);
    const std::string driveRoot = DriveRoot(windowsDirectory);
    const ComponentList components = ComponentsOf(variant, application);

    for (uint32_t k = installs.dword; k >= 2; --k) {
        std::string logPath;
        if (!ReadLogPath(key, k, logPath)) continue;
        LowerAll(variant, components, folder, ui);
        if (LastSeparator(logPath) != std::string::npos &&
            starter.RunAndWait(program, OlderInstallationArguments(logPath, driveRoot)) != 0)
            ReportNotStarted(variant, program, ui);
        char name[16];
        std::snprintf(name, sizeof name, "Key%u", k);
        reg::DeleteValue(key, name);
    }
    ui.CloseWaitDialog();

    std::string firstLog;
    if (!ReadLogPath(key, 1, firstLog)) {
        if (variant.reportMissingFirstLog) ui.ShowMessage(kMissingLogText, kMissingLogCaption);
        return 0;
    }
    LowerAll(variant, components, folder, ui);
    if (LastSeparator(firstLog) == std::string::npos) return 0;
    starter.Replace(program, LastInstallationArguments(firstLog, driveRoot));
    ReportNotStarted(variant, program, ui);
    return 1;
}

} // namespace rmshared
