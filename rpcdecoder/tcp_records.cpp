// tcp_records.cpp - record marks and continued records of ONC RPC over TCP.
#include "tcp_records.h"

#include <cstring>
#include <string_view>

#include "decoder_support.h"

namespace qmx::rpc {

bool CameOverTcp(const SummaryResult &prepared) {
    std::string_view space(prepared.nextKeySpace,
                           static_cast<size_t>(prepared.nextKeySpaceLength >= 0 &&
                                                       prepared.nextKeySpaceLength <= QMX_KEY_SIZE
                                                   ? prepared.nextKeySpaceLength
                                                   : 0));
    return space == QMX_KEYSPACE_TCP_PORT && prepared.nextKeyLength == 2;
}

void HandOnToNextRecord(SummaryResult *result) {
    // The RPC declaration is keyless; its key bytes are zero, and a key of
    // one zero byte in its key space selects it whatever the level.
    static constexpr uint8_t kRpcOwnKey[] = {0x00};
    SetNextKey(result, kRpcOwnKey, QMX_KEYSPACE_PORT_NUMBER);
}

void RecordContinuations::Expect(uint16_t service, uint16_t other, uint32_t missing) {
    for (Entry &e : entries_)
        if (e.missing != 0 && e.service == service && e.other == other) {
            e.missing = missing;
            return;
        }
    if (missing == 0) return;
    entries_[nextSlot_] = Entry{service, other, missing};
    nextSlot_ = (nextSlot_ + 1) % kCapacity;
}

uint32_t RecordContinuations::Take(uint16_t service, uint16_t other, uint32_t available) {
    for (Entry &e : entries_)
        if (e.missing != 0 && e.service == service && e.other == other) {
            uint32_t taken = e.missing < available ? e.missing : available;
            e.missing -= taken;
            return taken;
        }
    return 0;
}

RecordContinuations &TheContinuations() {
    static RecordContinuations continuations;
    return continuations;
}

} // namespace qmx::rpc
