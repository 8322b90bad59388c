// nsm.cpp - the network status monitor decoder (program 100024): monitor
// names, my_id and mon_id, status changes and the monitor's results.
#include "program_layer.h"
#include "qpdrpc_entries.h"

namespace qmx::rpc {

namespace {

const char *const kProcedureNames[] = {"SM_NULL",      "SM_STAT",       "SM_MON",   "SM_UNMON",
                                       "SM_UNMON_ALL", "SM_SIMU_CRASH", "SM_NOTIFY"};

constexpr ValueName kResults[] = {{0, "STAT_SUCC"}, {1, "STAT_FAIL"}};

// A name line stands at the name's length word and covers it and the name.
constexpr XdrRow kMonMyId[] = {
    row::TextAtLength("NSM_MON:mon_id:my_id:hostname: %s"),
    row::Signed("NSM_MON:mon_id:my_id:Program: %d"),
    row::Signed("NSM_MON:mon_id:my_id:Version: %d"),
    row::Signed("NSM_MON:mon_id:my_id:Procedure: %d"),
};

constexpr XdrRow kNullCall[] = {row::Heading("NSM Procedure 0 Call")};
constexpr XdrRow kStatCall[] = {row::TextAtLength("NSM_STAT: monitor name: %s")};
constexpr XdrRow kMonCall[] = {row::TextAtLength("NSM_MON:mon_id: monitor name: %s"), row::Include(kMonMyId)};
constexpr XdrRow kUnmonCall[] = {row::TextAtLength("NSM_UNMON:mon_id: monitor name: %s"), row::Include(kMonMyId)};
constexpr XdrRow kUnmonAllCall[] = {
    row::TextAtLength("NSM_UNMON_ALL:my_id:hostname: %s"),
    row::Signed("NSM_UNMON_ALL:my_id:Program: %d"),
    row::Signed("NSM_UNMON_ALL:my_id:Version: %d"),
    row::Signed("NSM_UNMON_ALL:my_id:Procedure: %d"),
};
constexpr XdrRow kSimuCrashCall[] = {row::Heading("NSM Procedure 5 Call")};
constexpr XdrRow kNotifyCall[] = {row::TextAtLength("NSM_NOTIFY:stat_chge:mon_name:%s"),
                                  row::Signed("NSM_NOTIFY:stat_chge:state:%d")};

constexpr XdrRow kNullReply[] = {row::Heading("NSM Procedure 0 Reply")};
constexpr XdrRow kStatReply[] = {row::Named("NSM_STAT Reply:status: %d (%s)", kResults),
                                 row::Signed("NSM_STAT Reply:state: %d")};
constexpr XdrRow kUnmonReply[] = {row::Signed("NSM_UNMON Reply:state: %d")};
constexpr XdrRow kUnmonAllReply[] = {row::Signed("NSM_UNMON_ALL Reply:state: %d")};
constexpr XdrRow kSimuCrashReply[] = {row::Heading("NSM Procedure 5 Reply")};
constexpr XdrRow kNotifyReply[] = {row::Heading("NSM Procedure 6 Reply")};

constexpr ProcedureRows kProcedures[] = {
    {kNullCall, kNullReply},         {kStatCall, kStatReply},           {kMonCall, kStatReply},
    {kUnmonCall, kUnmonReply},       {kUnmonAllCall, kUnmonAllReply},   {kSimuCrashCall, kSimuCrashReply},
    {kNotifyCall, kNotifyReply},
};
static_assert(std::size(kProcedures) == std::size(kProcedureNames));

constexpr ProgramDecoder kNsm = {"NSM Protocol Proc: %u  %s  %s", kProcedureNames, 20, std::nullopt, std::nullopt,
                                 kProcedures};

} // namespace

} // namespace qmx::rpc

QPDRPC_PROGRAM_ENTRIES(NSM, qmx::rpc::kNsm)
