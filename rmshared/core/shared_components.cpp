// shared_components.cpp - lowering the shared-use count of one component and
// removing the component from the shared folder when no user is left.
#include "shared_components.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "launcher.h"
#include "zephrane/registry.h"

namespace rmshared {

namespace reg = zephrane::registry;

std::string DriveRoot(std::string_view windowsDirectory) {
    while (windowsDirectory.size() > 1 && windowsDirectory.back() == '/') windowsDirectory.remove_suffix(1);
    size_t separator = windowsDirectory.find_last_of('/');
    if (separator == std::string_view::npos) return {};
    return std::string(windowsDirectory.substr(0, separator + 1));
}

std::string SharedFolder(std::string_view windowsDirectory) {
    return DriveRoot(windowsDirectory) + "Program Files/Common Files/ZephraneShared/";
}

long ParseSharedCount(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        int digit = text[at] - '0';
        if (value > (LONG_MAX - digit) / 10) {
            value = LONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

void LowerSharedCount(const VariantConfig &variant, std::string_view component, const std::string &sharedFolder,
                      LauncherUi &ui) {
    if (!IsPlainFileName(component)) {
        std::string text = "Refused to remove \"" + std::string(component) +
                           "\": a shared component must be a file name inside the shared folder.";
        ui.ShowMessage(text.c_str(), variant.caption);
        return;
    }
    reg::Key key;
    if (reg::OpenKey(kSharedCountsKey, key) != reg::REG_OK) return;
    reg::Value value;
    if (reg::ReadValue(key, component, value) != reg::REG_OK) return;
    // Anything but decimal text reads as a count of 0.
    std::string_view text = value.type == reg::ValueType::String ? std::string_view(value.text) : std::string_view{};
    if (text.size() > 256) text = text.substr(0, 256);
    long count = ParseSharedCount(text);
    if (count < 2) {
        reg::DeleteValue(key, component);
        std::string path = sharedFolder + std::string(component);
        unlink(path.c_str());
        return;
    }
    char lowered[24];
    std::snprintf(lowered, sizeof lowered, "%ld", count - 1);
    if (reg::WriteString(key, component, lowered) != reg::REG_OK) ui.ShowMessage(kCountNotLoweredText, variant.caption);
}

} // namespace rmshared
