// address_text.h - the address texts of the decoders: IPv4 addresses as
// "%03u.%03u.%03u.%03u" and hardware addresses as "%02X:%02X:...".
//
// They are printf formats that a decoder splices into the format of its own
// line, with the address's bytes as arguments, so that a line with addresses
// takes one snprintf call rather than one per address and one for the line:
//   out.add(at, 4, "Source IP      : " QMX_IP_FORMAT, QMX_IP_ARGS(ip));
// The span given to QMX_IP_ARGS (QMX_MAC_ARGS) must hold 4 (6) bytes:
// FrameReader::bytes(at, 4) gives exactly that or an empty span, so a
// decoder tests for the empty span, or has tested that the frame holds the
// field, before it formats.
#pragma once

#define QMX_IP_FORMAT "%03u.%03u.%03u.%03u"
#define QMX_IP_ARGS(address) (address)[0], (address)[1], (address)[2], (address)[3]

#define QMX_MAC_FORMAT "%02X:%02X:%02X:%02X:%02X:%02X"
#define QMX_MAC_ARGS(address) \
    (address)[0], (address)[1], (address)[2], (address)[3], (address)[4], (address)[5]
