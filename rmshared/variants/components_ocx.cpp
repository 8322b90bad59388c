// components_ocx.cpp - rmshared_ocx: the maker's ActiveX control packages,
// named on the command line, each with its own list.
#include "launcher.h"

namespace rmshared {

static const char *const kChartFiles[] = {"ZCHART32.OCX", "ZCHART32.TLB", "ZGRAPH32.DLL", "MFC40.DLL", "REGSVR32.EXE"};
static const char *const kGaugeFiles[] = {"ZGAUGE32.OCX", "ZGAUGE32.TLB", "ZGRAPH32.DLL", "REGSVR32.EXE"};
static const char *const kGridFiles[] = {"ZGRID32.OCX", "ZGRID32.TLB", "ZDATA32.DLL", "MFC40.DLL", "REGSVR32.EXE"};

static const ComponentList kChart{kChartFiles, 5};
static const ComponentList kGauge{kGaugeFiles, 4};
static const ComponentList kGrid{kGridFiles, 5};

static const ApplicationRow kRows[] = {
    {"Zephrane Chart Control", &kChart},
    {"Zephrane Gauge Control", &kGauge},
    {"Zephrane Grid Control", &kGrid},
};

extern const VariantConfig kVariant{"rmshared_ocx", "Zephrane", nullptr, kRows, 3, nullptr, true, "IDD_WAIT"};

} // namespace rmshared
