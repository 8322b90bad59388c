// xdr_writer.h - test helper: builds ONC RPC messages (RFC 1057) and the
// program arguments and results above them as XDR bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qpdrpc_test {

class Xdr {
public:
    Xdr &u32(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    Xdr &raw(std::string_view b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    Xdr &raw(const std::vector<uint8_t> &b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    Xdr &pad() {
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
        return *this;
    }
    // Counted opaque data or string, padded to 4.
    Xdr &opaque(std::string_view b) { return u32(static_cast<uint32_t>(b.size())).raw(b).pad(); }
    Xdr &opaque(const std::vector<uint8_t> &b) { return u32(static_cast<uint32_t>(b.size())).raw(b).pad(); }
    Xdr &append(const Xdr &other) { return raw(other.bytes_); }

    const std::vector<uint8_t> &bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

// An AUTH_UNIX body: stamp, machine name, uid, gid, gids.
inline Xdr AuthUnixBody(uint32_t stamp, std::string_view machine, uint32_t uid, uint32_t gid,
                        const std::vector<uint32_t> &gids) {
    Xdr b;
    b.u32(stamp).opaque(machine).u32(uid).u32(gid).u32(static_cast<uint32_t>(gids.size()));
    for (uint32_t g : gids) b.u32(g);
    return b;
}

struct Auth {
    uint32_t flavour = 0;
    Xdr body;
};
inline Auth AuthNull() { return {}; }
inline Auth AuthUnix(const Xdr &body) { return {1, body}; }

inline Xdr CallHeader(uint32_t xid, uint32_t program, uint32_t version, uint32_t procedure,
                      const Auth &cred = {}, const Auth &verf = {}) {
    Xdr m;
    m.u32(xid).u32(0).u32(2).u32(program).u32(version).u32(procedure);
    m.u32(cred.flavour).u32(static_cast<uint32_t>(cred.body.size())).append(cred.body);
    m.u32(verf.flavour).u32(static_cast<uint32_t>(verf.body.size())).append(verf.body);
    return m;
}

// An accepted reply header with the given verifier and accept status.
inline Xdr AcceptedReply(uint32_t xid, uint32_t acceptStatus = 0, const Auth &verf = {}) {
    Xdr m;
    m.u32(xid).u32(1).u32(0);
    m.u32(verf.flavour).u32(static_cast<uint32_t>(verf.body.size())).append(verf.body);
    m.u32(acceptStatus);
    return m;
}

inline Xdr DeniedReply(uint32_t xid, uint32_t rejectStatus) {
    Xdr m;
    m.u32(xid).u32(1).u32(1).u32(rejectStatus);
    return m;
}

} // namespace qpdrpc_test
