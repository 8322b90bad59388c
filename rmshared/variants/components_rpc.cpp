// components_rpc.cpp - rmshared_rpc: removes the ONC RPC suite: its run-time
// library, the port mapper and the sample programs. Its wait dialog is
// known by the number 101.
#include "launcher.h"

namespace rmshared {

static const char *const kFiles[] = {"libkvrpc.so", "mapperd", "dlclient", "dlserver", "timeclient", "timeserver"};
static const ComponentList kList{kFiles, 6};

extern const VariantConfig kVariant{"rmshared_rpc", "Zephrane ONC RPC", "Zephrane ONC RPC", nullptr, 0, &kList, true,
                                    "101"};

} // namespace rmshared
