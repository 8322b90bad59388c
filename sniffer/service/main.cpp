// main.cpp - snifferd, the capture service of the Zephrane tools.
#include <clocale>

#include "service_loop.h"
#include "service_settings.h"
#include "zephrane/version.h"

int main(int argc, char **argv) {
    // Messages escape terminal controls as the user's terminal reads bytes.
    if (zephrane::AsksForVersion(argc, argv)) return zephrane::PrintVersion("snifferd");
    std::setlocale(LC_CTYPE, "");
    sniffer::ServiceSettings settings;
    int exitCode = 0;
    if (sniffer::ParseServiceSettings(argc, argv, &settings, &exitCode) != 0) return exitCode;
    return sniffer::RunService(settings);
}
