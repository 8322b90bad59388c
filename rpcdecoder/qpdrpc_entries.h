// qpdrpc_entries.h - the entries the plug-in exports: the registration
// entry, one summary and one details entry per decoder, and the count of
// pending calls that the tests read.
#pragma once

#include <cstdint>

#include "declarations.h"
#include "qmx_parser.h"

// The summary and details entries of one decoder tag.
#define QPDRPC_DECLARE_DECODER(tag)                                                                    \
    QMX_PLUGIN_EXPORT ParseStatus QmxParseSummary##tag(const uint8_t *frame, int32_t frameLength,      \
                                                       int32_t offset, SummaryResult *result);         \
    QMX_PLUGIN_EXPORT ParseStatus QmxParseDetails##tag(const uint8_t *frame, int32_t frameLength,      \
                                                       int32_t offset, DetailLine **lines, int32_t *count)

QMX_PLUGIN_EXPORT ParseStatus QMXParseRegister(ParserRegistration *reg);
QPDRPC_DECLARE_DECODER(RPC);
QPDRPC_DECLARE_DECODER(NFS);
QPDRPC_DECLARE_DECODER(MNT);
QPDRPC_DECLARE_DECODER(NLM);
QPDRPC_DECLARE_DECODER(NSM);
QPDRPC_DECLARE_DECODER(PMAP);

// Number of calls waiting for their reply (for tests and diagnostics).
QMX_PLUGIN_EXPORT uint32_t QmxRpcPendingCount(void);
