// dump_options.h - qmxdump's command line: the options and their checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "parser_table.h"

namespace qmx::dump {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFile = 1;  // a file it cannot read, refuses or cannot write; a capture that fails
inline constexpr int kExitUsage = 2;

struct DumpOptions {
    std::string file;
    ViewSwitches switches;   // all levels and details on unless told otherwise
    bool levelsGiven = false;
    bool detailsGiven = false;

    // The content filter; protocol empty means none.
    std::string protocol;
    std::string value;
    int32_t valueType = -1;
    uint32_t offset = 0;

    bool pageGiven = false;
    int page = 0;
    uint32_t rowsPerPage = 500;

    bool framesGiven = false;
    uint32_t firstFrame = 0;
    uint32_t lastFrame = UINT32_MAX;

    std::string writeQmx;
    std::string writePcap;
    std::string writePcapng;
    std::string printPdf;    // the printed listing to a PDF file instead of printing rows
    // A filter expression in the pcap filter language (-f, or the words
    // after FILE); empty: every frame.
    std::string expression;
    bool json = false;       // one JSON object per frame and line instead of rows
    bool singleThread = false; // read, decode and write on one thread
    bool help = false;

    // Capture through the capture service instead of reading a file.
    bool listAdapters = false;
    std::string liveAdapter;      // empty: no live capture
    bool countGiven = false;
    uint32_t count = 0;           // frames to capture
    bool secondsGiven = false;
    uint32_t seconds = 0;         // how long to capture
    // The capture driver's address filter, as the Filter Settings dialog
    // sets it: up to two hardware and two IP addresses, alternatives.
    std::vector<std::array<uint8_t, 6>> filterMacs;
    std::vector<std::array<uint8_t, 4>> filterIps;

    bool converting() const { return !writeQmx.empty() || !writePcap.empty() || !writePcapng.empty(); }
    bool live() const { return !liveAdapter.empty(); }
};

// Parses the arguments after the program name. kExitOk with the options
// filled, or kExitUsage with a message for the user in *error.
int ParseDumpOptions(const std::vector<std::string> &args, DumpOptions *options, std::string *error);

// The text of --help.
const char *UsageText();

} // namespace qmx::dump
