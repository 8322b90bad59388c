// errors.cpp - NmGetLastError and the texts of the last-error values.
#include <cstring>

#include "pktlink.h"
#include "platform/last_error.h"

namespace {

struct ErrorText {
    uint32_t code;
    const char *text;
};

constexpr ErrorText kErrorTexts[] = {
    {PKTERR_NAME_TOO_LONG, "the driver name is longer than 32 characters"},
    {PKTERR_OPEN_FAILED, "the capture service's socket cannot be opened"},
    {PKTERR_THREAD_FAILED, "the reader thread cannot be created"},
    {PKTERR_ADAPTER_NAME_TOO_LONG, "the adapter name has 32 characters or more"},
    {PKTERR_SERVICE_FAILED, "the capture service cannot be started, or another program's runs already"},
    {PKTERR_ALREADY_CONNECTED, "the capture driver is connected already"},
    {PKTERR_NOT_CONNECTED, "the capture driver is not connected"},
    {PKTERR_NOT_BOUND, "no adapter is bound"},
    {PKTERR_BAD_FILTER_KIND, "the filter kind is not 1 to 4"},
};

} // namespace

extern "C" uint32_t NmGetLastError(void) { return pktlink::platform::GetLastError(); }

extern "C" const char *NmErrorText(uint32_t code) {
    for (const ErrorText &entry : kErrorTexts) {
        if (entry.code == code) return entry.text;
    }
    if (code == 0) return "no error";
    // The system's text, from its static table (thread-safe, unlike strerror).
    const char *text = code < 4096 ? strerrordesc_np(static_cast<int>(code)) : nullptr;
    return text != nullptr ? text : "unknown error";
}
