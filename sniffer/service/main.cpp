// main.cpp - snifferd, the capture service of the Zephrane tools.
#include "service_loop.h"
#include "service_settings.h"
#include "zephrane/version.h"

int main(int argc, char **argv) {
    if (zephrane::AsksForVersion(argc, argv)) return zephrane::PrintVersion("snifferd");
    sniffer::ServiceSettings settings;
    int exitCode = 0;
    if (sniffer::ParseServiceSettings(argc, argv, &settings, &exitCode) != 0) return exitCode;
    return sniffer::RunService(settings);
}
