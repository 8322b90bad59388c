// nbt_page.h - the logic of the "NBT Name Info" page: the three choices, the
// Refresh command, its status texts and the rows of the name list. The page
// window and the command line drive it; the name client and the address
// parser come in as a table of functions, so tests can stand in for them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "name_reply.h"

namespace pingwerk {

enum NameClientMode : int {
    NAME_CLIENT_LOCAL_TABLE = 104,
    NAME_CLIENT_REMOTE_CACHE = 105,
    NAME_CLIENT_REMOTE_TABLE = 115,
};

enum NameClientResult : int {
    kNameClientOk = 0,
    kNameClientUnavailable = 1, // no name client to ask
    kNameClientFailed = 2,      // asked, but no answer
};

struct NameClient {
    void *context;
    // Fills the cleared reply area for the mode; remoteAddress (network order
    // in memory) is used by NAME_CLIENT_REMOTE_TABLE only.
    int (*request)(void *context, int mode, uint32_t remoteAddress, std::span<uint8_t, kNameReplySize> reply);
    // Dotted text or host name to an address; 0 for none.
    uint32_t (*parseAddress)(void *context, const char *text);
};

inline constexpr size_t kRemoteAddressLimit = 63;

class NbtPage {
public:
    explicit NbtPage(NameClient client) : client_(client) {}

    // A click on one of the three choices. Returns true when the page then
    // refreshes at once (the local table and the cache); the remote table
    // empties the list and waits for an address and Refresh.
    bool Choose(int mode);
    // The Refresh command; addressText is the remote machine's box.
    void Refresh(std::string_view addressText);

    int mode() const { return mode_; }
    const std::string &status() const { return status_; }
    const std::vector<std::string> &rows() const { return rows_; }

private:
    NameClient client_;
    int mode_ = NAME_CLIENT_LOCAL_TABLE;
    std::string status_;
    std::vector<std::string> rows_;
    uint8_t reply_[kNameReplySize] = {};
};

} // namespace pingwerk
