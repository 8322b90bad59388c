// launcher.cpp - the main sequence: confirmation, the wait dialog, every
// older installation handed to the uninstaller in turn, then the first one,
// whose uninstaller replaces this program.
#include "launcher.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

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

enum class LogPath { Missing, Present, TooLong };

// The log path of an installation. One longer than the value may hold is
// refused rather than cut: a cut path names another file.
static LogPath ReadLogPath(const reg::Key &key, uint32_t installation, std::string &path) {
    char name[16];
    std::snprintf(name, sizeof name, "Key%u", installation);
    reg::Value value;
    if (reg::ReadValue(key, name, value) != reg::REG_OK || value.type != reg::ValueType::String) return LogPath::Missing;
    path = value.text;
    return path.size() > kMaxLogPath ? LogPath::TooLong : LogPath::Present;
}

static void ReportTooLong(const VariantConfig &variant, uint32_t installation, const std::string &path,
                          LauncherUi &ui) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The log path in Key%u has %zu characters, more than %zu: that installation is left as it is.",
                  installation, path.size(), kMaxLogPath);
    ui.ShowMessage(text, variant.caption);
}

static void ReportNotStarted(const VariantConfig &variant, const std::string &program, int error, LauncherUi &ui) {
    std::string text = "Could not start " + program + ": " + std::strerror(error);
    ui.ShowMessage(text.c_str(), variant.caption);
}

// "Key" in any letter case, then a number without leading zeros that fits
// 32 bits; 0 for any other name.
static uint32_t InstallationOfValue(std::string_view name) {
    if (name.size() < 4 || name.size() > 13 || strncasecmp(name.data(), "Key", 3) != 0 || name[3] == '0') return 0;
    uint64_t number = 0;
    for (char c : name.substr(3)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    return number <= UINT32_MAX ? static_cast<uint32_t>(number) : 0;
}

std::vector<uint32_t> OlderInstallations(const std::vector<std::string> &valueNames, uint32_t installNo) {
    std::vector<uint32_t> older;
    for (const std::string &name : valueNames) {
        const uint32_t k = InstallationOfValue(name);
        if (k >= 2 && k <= installNo) older.push_back(k);
    }
    std::sort(older.begin(), older.end(), std::greater<>());
    older.erase(std::unique(older.begin(), older.end()), older.end());
    return older;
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
    // Nothing changes unless the uninstaller can be started: lowered counts
    // and deleted log values cannot be put back.
    if (const int error = starter.CheckStartable(program); error != 0) {
        ui.CloseWaitDialog();
        ReportNotStarted(variant, program, error, ui);
        return 1;
    }
    const std::string folder = SharedFolder(windowsDirectory);
    const std::string driveRoot = DriveRoot(windowsDirectory);
    const ComponentList components = ComponentsOf(variant, application);

    // Only the installations recorded: InstallNo may be any 32-bit number.
    std::vector<std::string> valueNames;
    reg::ListValues(key, valueNames);
    for (uint32_t k : OlderInstallations(valueNames, installs.dword)) {
        std::string logPath;
        const LogPath found = ReadLogPath(key, k, logPath);
        if (found == LogPath::Missing) continue;
        if (found == LogPath::TooLong) {
            ReportTooLong(variant, k, logPath, ui);
            continue;
        }
        LowerAll(variant, components, folder, ui);
        if (LastSeparator(logPath) != std::string::npos &&
            starter.RunAndWait(program, OlderInstallationArguments(logPath, driveRoot)) != 0)
            ReportNotStarted(variant, program, errno, ui);
        char name[16];
        std::snprintf(name, sizeof name, "Key%u", k);
        reg::DeleteValue(key, name);
    }
    ui.CloseWaitDialog();

    std::string firstLog;
    const LogPath first = ReadLogPath(key, 1, firstLog);
    if (first == LogPath::Missing) {
        if (variant.reportMissingFirstLog) ui.ShowMessage(kMissingLogText, kMissingLogCaption);
        return 0;
    }
    if (first == LogPath::TooLong) {
        ReportTooLong(variant, 1, firstLog, ui);
        return 1;
    }
    LowerAll(variant, components, folder, ui);
    if (LastSeparator(firstLog) == std::string::npos) return 0;
    starter.Replace(program, LastInstallationArguments(firstLog, driveRoot));
    ReportNotStarted(variant, program, errno, ui);
    return 1;
}

} // namespace rmshared
