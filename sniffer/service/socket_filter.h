// socket_filter.h - the address filter as a classic BPF program for the
// kernel, so that frames the filter would reject are not copied to the
// service at all. The program also cuts every frame to kMaxFrameBytes. The
// service still checks each frame itself: frames queued before a change of
// the program reach it under the old one.
#pragma once

#include <linux/filter.h>

#include <vector>

#include "address_filter.h"

namespace sniffer {

std::vector<sock_filter> BuildSocketFilter(const AddressFilter &filter);

// Attaches the program to a socket. 0, or the errno value.
int AttachSocketFilter(int socket, const std::vector<sock_filter> &program);

} // namespace sniffer
