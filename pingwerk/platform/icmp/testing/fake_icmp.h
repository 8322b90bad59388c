// fake_icmp.h - a scripted ICMP echo layer for the workers' tests: each send
// takes the next scripted answer (reply, report or error, with its time) and
// is recorded with what it was asked to send.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "icmp.h"

namespace pingwerk::testing {

struct ScriptedAnswer {
    uint32_t replies = 1;    // 1: a reply area is filled; 0: the send failed
    uint32_t status = 0;     // the reply's status, or the error when replies is 0
    uint32_t roundTrip = 0;  // milliseconds, in the reply header
    uint32_t address = 0;    // the replier; 0 means the destination
    bool corruptData = false; // echo the data with one byte changed
    std::function<void()> during; // runs while the request is "on the wire"
};

struct SentRequest {
    uint32_t destination = 0;
    std::vector<uint8_t> data;
    uint8_t ttl = 0;
    uint32_t replySize = 0;
    uint32_t timeout = 0;
};

class FakeIcmp {
  public:
    FakeIcmp();
    // Answers in order; after the last one every send times out.
    void Script(std::vector<ScriptedAnswer> answers);
    void FailCreate(uint32_t error) { createError_ = error; }

    const IcmpApi &api() const { return api_; }
    std::vector<SentRequest> Sent() const;
    int OpenHandles() const;

  private:
    static IcmpHandle Create(void *context, uint32_t *error);
    static uint32_t Send(void *context, IcmpHandle handle, uint32_t destination, const void *data,
                         uint16_t dataSize, const IpOptions *options, void *replyArea, uint32_t replySize,
                         uint32_t timeoutMs, uint32_t *error);
    static void Close(void *context, IcmpHandle handle);

    IcmpApi api_;
    mutable std::mutex lock_;
    std::vector<ScriptedAnswer> answers_;
    size_t next_ = 0;
    std::vector<SentRequest> sent_;
    int open_ = 0;
    uint32_t createError_ = 0;
};

} // namespace pingwerk::testing
