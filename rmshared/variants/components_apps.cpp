// components_apps.cpp - rmshared_apps: the maker's applications, named on
// the command line; the network tools share one list, the RPC programs
// another.
#include "launcher.h"

namespace rmshared {

static const char *const kNetworkToolFiles[] = {"libpktlink.so", "snifferd", "ZCTL3D32.DLL", "REGSVR32.EXE"};
static const char *const kRpcFiles[] = {"libkvrpc.so", "mapperd", "ZCTL3D32.DLL"};
static const char *const kOfficeFiles[] = {"ZPRINT32.DLL", "ZCTL3D32.DLL", "ZSPELL32.DLL"};
static const char *const kViewerFiles[] = {"ZPRINT32.DLL", "ZIMAGE32.DLL"};

static const ComponentList kNetworkTools{kNetworkToolFiles, 4};
static const ComponentList kRpc{kRpcFiles, 3};
static const ComponentList kOffice{kOfficeFiles, 3};
static const ComponentList kViewer{kViewerFiles, 2};

static const ApplicationRow kRows[] = {
    {"QMX", &kNetworkTools},
    {"Pingwerk", &kNetworkTools},
    {"Packet Replay", &kNetworkTools},
    {"DirList", &kRpc},
    {"Time Service", &kRpc},
    {"Port Mapper", &kRpc},
    {"Zephrane Notes", &kOffice},
    {"Zephrane Planner", &kOffice},
    {"Zephrane Image Viewer", &kViewer},
    {"Zephrane Print Preview", &kViewer},
};

extern const VariantConfig kVariant{"rmshared_apps", "Zephrane", nullptr, kRows, 10, nullptr, false, "IDD_WAIT"};

} // namespace rmshared
