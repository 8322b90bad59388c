// nbt_page.cpp - the NBT page's commands.
#include "nbt_page.h"

#include <cstring>

namespace pingwerk {

bool NbtPage::Choose(int mode)
{
    status_.clear();
    mode_ = mode;
    if (mode == NAME_CLIENT_REMOTE_TABLE) {
        rows_.clear();
        return false;
    }
    return true;
}

void NbtPage::Refresh(std::string_view addressText)
{
    status_.clear();
    uint32_t remote = 0;
    if (mode_ == NAME_CLIENT_REMOTE_TABLE) {
        const std::string text(addressText.substr(0, kRemoteAddressLimit));
        remote = text.empty() ? 0 : client_.parseAddress(client_.context, text.c_str());
        if (remote == 0) {
            status_ = "Invalid IP number specified";
            return;
        }
    }
    std::memset(reply_, 0, sizeof reply_);
    const int result = client_.request(client_.context, mode_, remote, std::span<uint8_t, kNameReplySize>(reply_));
    if (result == kNameClientUnavailable) {
        status_ = "Unable to connect to name client";
        return;
    }
    if (result != kNameClientOk) {
        rows_.clear();
        status_ = "No information for this computer";
        return;
    }
    switch (mode_) {
    case NAME_CLIENT_LOCAL_TABLE:
    case NAME_CLIENT_REMOTE_TABLE:
        rows_ = ListNameTable(reply_);
        break;
    case NAME_CLIENT_REMOTE_CACHE:
        rows_ = ListNameCache(reply_);
        break;
    default:
        status_ = "Unknown option selected";
        break;
    }
}

} // namespace pingwerk
