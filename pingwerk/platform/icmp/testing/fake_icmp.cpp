// fake_icmp.cpp - the scripted ICMP echo layer.
#include "fake_icmp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pingwerk::testing {

FakeIcmp::FakeIcmp() : api_{this, Create, Send, Close} {}

void FakeIcmp::Script(std::vector<ScriptedAnswer> answers) {
    std::lock_guard<std::mutex> hold(lock_);
    answers_ = std::move(answers);
    next_ = 0;
}

std::vector<SentRequest> FakeIcmp::Sent() const {
    std::lock_guard<std::mutex> hold(lock_);
    return sent_;
}

int FakeIcmp::OpenHandles() const {
    std::lock_guard<std::mutex> hold(lock_);
    return open_;
}

IcmpHandle FakeIcmp::Create(void *context, uint32_t *error) {
    auto *self = static_cast<FakeIcmp *>(context);
    std::lock_guard<std::mutex> hold(self->lock_);
    if (self->createError_ != 0) {
        *error = self->createError_;
        return nullptr;
    }
    ++self->open_;
    // The fake's handles are tokens that nobody dereferences.
    return reinterpret_cast<IcmpHandle>(static_cast<uintptr_t>(self->open_));
}

void FakeIcmp::Close(void *context, IcmpHandle handle) {
    auto *self = static_cast<FakeIcmp *>(context);
    if (handle == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> hold(self->lock_);
    --self->open_;
}

uint32_t FakeIcmp::Send(void *context, IcmpHandle, uint32_t destination, const void *data, uint16_t dataSize,
                        const IpOptions *options, void *replyArea, uint32_t replySize, uint32_t timeoutMs,
                        uint32_t *error) {
    auto *self = static_cast<FakeIcmp *>(context);
    ScriptedAnswer answer{0, IP_REQ_TIMED_OUT, timeoutMs};
    {
        std::lock_guard<std::mutex> hold(self->lock_);
        SentRequest request;
        request.destination = destination;
        const auto *bytes = static_cast<const uint8_t *>(data);
        request.data.assign(bytes, bytes + dataSize);
        request.ttl = options != nullptr ? options->ttl : 0;
        request.replySize = replySize;
        request.timeout = timeoutMs;
        self->sent_.push_back(std::move(request));
        if (self->next_ < self->answers_.size()) {
            answer = self->answers_[self->next_++];
        }
    }
    if (answer.during) {
        answer.during();
    }
    IcmpEchoReply header{};
    header.address = answer.address != 0 ? answer.address : destination;
    header.status = answer.status;
    header.roundTripTime = answer.roundTrip;
    header.dataOffset = kReplyHeaderSize;
    if (answer.replies == 0) {
        header.address = 0;
        std::memcpy(replyArea, &header, sizeof header);
        *error = answer.status;
        return 0;
    }
    auto *area = static_cast<uint8_t *>(replyArea);
    const size_t echoed = answer.status == IP_SUCCESS ? std::min<size_t>(dataSize, replySize - kReplyHeaderSize) : 0;
    header.dataSize = static_cast<uint16_t>(echoed);
    std::memcpy(area, &header, sizeof header);
    std::memcpy(area + kReplyHeaderSize, data, echoed);
    if (answer.corruptData && echoed > 0) {
        area[kReplyHeaderSize + echoed / 2] ^= 0xFF;
    }
    *error = 0;
    return 1;
}

} // namespace pingwerk::testing
