// lan_lab.h - the traffic of the LAN capture test that no command-line tool
// makes: frames sent by hand on an AF_PACKET socket inside a namespace (the
// kernel here has no VLAN module), an ONC RPC client over TCP that puts two
// records in one segment and splits one record over two.
#pragma once

#include <string>
#include <vector>

#include "lan_frames.h"

namespace lan {

// Sends each frame on link inside the network namespace; false on failure.
bool SendFrames(const std::string &netns, const std::string &link, const std::vector<Bytes> &frames);

// Inside netns, calls the port mapper at server:111 over TCP: two NULL
// calls in one segment, then a GETPORT call written in two parts 200 ms
// apart; reads the replies. Returns what failed, empty on success.
std::string RpcOverTcp(const std::string &netns, const std::string &server);

} // namespace lan
