// dump_options.cpp - parsing and checking qmxdump's command line.
#include "dump_options.h"

#include <optional>
#include <string_view>

#include "capture_pager.h"
#include "content_filter.h"
#include "packet_filter.h"

namespace qmx::dump {

namespace {

const char kUsage[] =
    "Usage: qmxdump [options] FILE [EXPRESSION]\n"
    "       qmxdump --live ADAPTER [--count N] [--seconds S] [--write-qmx OUT] [--write-pcap OUT]\n"
    "               [--write-pcapng OUT] [options] [EXPRESSION]\n"
    "       qmxdump --print-pdf OUT [--frames A-B] [options] FILE\n"
    "       qmxdump --list-adapters\n"
    "Prints the decoded rows of a capture file (with or without its header), a\n"
    "pcap or a pcapng file, one row per line, two spaces per level of nesting; or\n"
    "captures from a network adapter and prints each frame's rows as it arrives.\n"
    "FILE - reads standard input; OUT - writes standard output. EXPRESSION (the\n"
    "words after FILE, or -f) keeps the frames it matches, in tcpdump's filter\n"
    "language (pcap-filter(7)).\n"
    "\n"
    "  -f, --filter EXPRESSION the filter expression as one argument\n"
    "  --json                  one JSON object per frame and line instead of rows\n"
    "  --single-thread         read, decode and write on one thread\n"
    "  --no-details            no detail lines under the layers\n"
    "  --levels STRING         up to seven characters for levels 1 to 7:\n"
    "                          0 hides a level, 1 (or a missing character) shows it\n"
    "  --protocol NAME         content filter: only layers of the decoder NAME (its\n"
    "                          full name, any case), each at the top level\n"
    "    --value TEXT          ... whose bytes at --offset hold the value\n"
    "    --type BYTE|WORD|DWORD|STRING\n"
    "    --offset N            from the start of the layer (default 0)\n"
    "  --page N                only page N (0 for the first) ...\n"
    "    --rows-per-page M     ... of M records (default 500)\n"
    "  --frames A-B            only frames numbered A to B (also A, or A- for A on)\n"
    "  --write-qmx OUT         write the frames to a capture file instead of printing\n"
    "  --write-pcap OUT        write the frames to a pcap file instead of printing\n"
    "  --write-pcapng OUT      write the frames to a pcapng file instead of printing\n"
    "  --print-pdf OUT         the rows as the monitor prints them, to a PDF file\n"
    "                          (A4, indented by level; --frames is the range)\n"
    "  --live ADAPTER          capture from ADAPTER (a name --list-adapters shows)\n"
    "    --count N             ... and stop after N frames\n"
    "    --seconds S           ... and stop after S seconds (else at Ctrl-C)\n"
    "    --mac 00:A0:24:12:34:56  ... only frames from or to this hardware address\n"
    "    --ip 192.168.1.10     ... or this IP address (each up to twice)\n"
    "  --list-adapters         list the adapters, one \"name - description\" a line\n"
    "  --help                  this text\n"
    "  --version               the version of qmxdump\n"
    "\n"
    "The decoders are those of the monitor's registry settings. A live capture\n"
    "takes the view and content filter options, or the outputs; not --page or\n"
    "--frames. --page needs a FILE other than -.\n"
    "Exit status: 0 done, 1 a file that cannot be read,\n"
    "is refused or cannot be written, or a capture that cannot be made, 2 bad usage.\n";

// A whole unsigned decimal number no larger than max.
std::optional<uint32_t> Number(std::string_view text, uint32_t max) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > max) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<int32_t> ValueType(std::string_view text) {
    static constexpr std::pair<const char *, FilterValueType> kTypes[] = {
        {"BYTE", kFilterByte}, {"WORD", kFilterWord}, {"DWORD", kFilterDword}, {"STRING", kFilterString}};
    for (const auto &[name, type] : kTypes)
        if (NamesMatch(text, name)) return type;
    return std::nullopt;
}

bool ParseLevels(std::string_view text, ViewSwitches *switches) {
    if (text.size() > static_cast<size_t>(kLevelCount)) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '0' && text[i] != '1') return false;
        switches->levelShown[i] = text[i] == '1';
    }
    return true;
}

bool ParseFrames(std::string_view text, DumpOptions *options) {
    size_t dash = text.find('-');
    std::optional<uint32_t> first = Number(text.substr(0, dash), UINT32_MAX);
    if (!first) return false;
    options->firstFrame = *first;
    options->lastFrame = *first;
    if (dash == std::string_view::npos) return true;
    std::string_view rest = text.substr(dash + 1);
    if (rest.empty()) {
        options->lastFrame = UINT32_MAX;
        return true;
    }
    std::optional<uint32_t> last = Number(rest, UINT32_MAX);
    if (!last || *last < *first) return false;
    options->lastFrame = *last;
    return true;
}

} // namespace

const char *UsageText() { return kUsage; }

int ParseDumpOptions(const std::vector<std::string> &args, DumpOptions *options, std::string *error) {
    auto fail = [&](std::string message) {
        *error = std::move(message);
        return kExitUsage;
    };
    std::vector<std::string> files;
    bool valueGiven = false, typeGiven = false, offsetGiven = false, rowsGiven = false;
    int optionsGiven = 0;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" and "--name value" alike.
        std::optional<std::string> inlineValue;
        if (size_t eq = arg.find('='); eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        auto takesValue = [&](std::string *out) {
            if (inlineValue) {
                *out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        auto noValue = [&]() { return !inlineValue.has_value(); };
        std::string v;
        ++optionsGiven;
        if (arg == "-f" || arg == "--filter") {
            if (!takesValue(&v) || v.empty()) return fail(arg + " takes a filter expression");
            if (!options->expression.empty()) return fail("only one filter expression can be given");
            options->expression = v;
        } else if (arg == "--json" && noValue()) {
            options->json = true;
        } else if (arg == "--single-thread" && noValue()) {
            options->singleThread = true;
        } else if (arg == "--help" && noValue()) {
            options->help = true;
        } else if (arg == "--no-details" && noValue()) {
            options->switches.showDetails = false;
            options->detailsGiven = true;
        } else if (arg == "--levels") {
            if (!takesValue(&v) || !ParseLevels(v, &options->switches))
                return fail("--levels takes up to seven characters 0 or 1, for levels 1 to 7");
            options->levelsGiven = true;
        } else if (arg == "--protocol") {
            if (!takesValue(&v) || v.empty() || v.size() > 63)
                return fail("--protocol takes a decoder's name of 1 to 63 characters");
            options->protocol = v;
        } else if (arg == "--value") {
            if (!takesValue(&v) || v.empty() || v.size() > 31) return fail("--value takes a text of 1 to 31 characters");
            options->value = v;
            valueGiven = true;
        } else if (arg == "--type") {
            std::optional<int32_t> type;
            if (!takesValue(&v) || !(type = ValueType(v))) return fail("--type takes BYTE, WORD, DWORD or STRING");
            options->valueType = *type;
            typeGiven = true;
        } else if (arg == "--offset") {
            std::optional<uint32_t> n;
            if (!takesValue(&v) || !(n = Number(v, UINT32_MAX)))
                return fail("--offset takes an unsigned decimal number");
            options->offset = *n;
            offsetGiven = true;
        } else if (arg == "--page") {
            std::optional<uint32_t> n;
            if (!takesValue(&v) || !(n = Number(v, INT32_MAX))) return fail("--page takes a number from 0 on");
            options->page = static_cast<int>(*n);
            options->pageGiven = true;
        } else if (arg == "--rows-per-page") {
            std::optional<uint32_t> n;
            if (!takesValue(&v) || !(n = Number(v, UINT32_MAX)) || *n == 0)
                return fail("--rows-per-page takes a number from 1 on");
            options->rowsPerPage = *n;
            rowsGiven = true;
        } else if (arg == "--frames") {
            if (!takesValue(&v) || !ParseFrames(v, options))
                return fail("--frames takes A-B (frame numbers, A not above B), A, or A-");
            options->framesGiven = true;
        } else if (arg == "--write-qmx") {
            if (!takesValue(&v) || v.empty()) return fail("--write-qmx takes an output file");
            options->writeQmx = v;
        } else if (arg == "--write-pcap") {
            if (!takesValue(&v) || v.empty()) return fail("--write-pcap takes an output file");
            options->writePcap = v;
        } else if (arg == "--write-pcapng") {
            if (!takesValue(&v) || v.empty()) return fail("--write-pcapng takes an output file");
            options->writePcapng = v;
        } else if (arg == "--print-pdf") {
            if (!takesValue(&v) || v.empty()) return fail("--print-pdf takes an output file");
            options->printPdf = v;
        } else if (arg == "--list-adapters" && noValue()) {
            options->listAdapters = true;
        } else if (arg == "--live") {
            if (!takesValue(&v) || v.empty()) return fail("--live takes an adapter's name");
            options->liveAdapter = v;
        } else if (arg == "--mac") {
            std::array<uint8_t, 6> mac{};
            if (!takesValue(&v) || ParseMacText(v.c_str(), mac.data()) != 1)
                return fail("--mac takes a hardware address such as 00:A0:24:12:34:56, not all zero");
            if (options->filterMacs.size() == 2) return fail("--mac can be given twice at most");
            options->filterMacs.push_back(mac);
        } else if (arg == "--ip") {
            std::array<uint8_t, 4> ip{};
            if (!takesValue(&v) || v.empty() || ParseIpField(v.c_str(), ip.data()) != 1)
                return fail("--ip takes an IP address such as 192.168.1.10, not 0.0.0.0");
            if (options->filterIps.size() == 2) return fail("--ip can be given twice at most");
            options->filterIps.push_back(ip);
        } else if (arg == "--count") {
            std::optional<uint32_t> n;
            if (!takesValue(&v) || !(n = Number(v, UINT32_MAX)) || *n == 0)
                return fail("--count takes a number of frames from 1 on");
            options->count = *n;
            options->countGiven = true;
        } else if (arg == "--seconds") {
            std::optional<uint32_t> n;
            if (!takesValue(&v) || !(n = Number(v, UINT32_MAX)) || *n == 0)
                return fail("--seconds takes a whole number of seconds from 1 on");
            options->seconds = *n;
            options->secondsGiven = true;
        } else {
            return fail("unknown option " + args[i]);
        }
    }
    if (options->help) return kExitOk;
    // What follows the FILE (everything, with --live) is the filter
    // expression, its words joined by spaces as tcpdump joins them.
    const size_t expressionStart = options->live() || options->listAdapters ? 0 : 1;
    if (files.size() > expressionStart) {
        if (!options->expression.empty()) return fail("only one filter expression can be given (-f or after FILE)");
        for (size_t k = expressionStart; k < files.size(); ++k) {
            if (k > expressionStart) options->expression += ' ';
            options->expression += files[k];
        }
        files.resize(expressionStart);
    }
    if (options->listAdapters) {
        if (options->live()) return fail("--list-adapters and --live do not go together");
        if (optionsGiven > 1 || !options->expression.empty())
            return fail("--list-adapters takes no other option and no FILE");
        return kExitOk;
    }
    if (options->live()) {
        if (options->pageGiven || rowsGiven || options->framesGiven)
            return fail("--page, --rows-per-page and --frames choose frames of a file; they do not go with --live");
    } else {
        if (options->countGiven || options->secondsGiven) return fail("--count and --seconds go with --live");
        if (!options->filterMacs.empty() || !options->filterIps.empty())
            return fail("--mac and --ip choose the frames a capture receives; they go with --live");
        if (files.empty()) return fail("no FILE given");
        options->file = files[0];
        if (options->pageGiven && options->file == "-")
            return fail("--page needs a file: standard input cannot be read page by page");
    }
    int toStandardOutput = 0;
    for (const std::string *out : {&options->writeQmx, &options->writePcap, &options->writePcapng})
        toStandardOutput += *out == "-";
    if (toStandardOutput > 1) return fail("only one output can go to standard output (-)");
    if (!options->printPdf.empty() && (options->converting() || options->live()))
        return fail("--print-pdf prints the rows of a FILE; it does not go with --live, --write-qmx, --write-pcap "
                    "or --write-pcapng");
    if (valueGiven && options->protocol.empty()) return fail("--value goes with --protocol");
    if ((typeGiven || offsetGiven) && !valueGiven) return fail("--type and --offset go with --value");
    if (rowsGiven && !options->pageGiven) return fail("--rows-per-page goes with --page");
    if (options->converting() &&
        (!options->protocol.empty() || options->levelsGiven || options->detailsGiven || options->json))
        return fail("--protocol, --levels, --no-details and --json choose rows to print; they do not go with "
                    "--write-qmx, --write-pcap or --write-pcapng");
    if (options->json && !options->printPdf.empty()) return fail("--json does not go with --print-pdf");
    // An expression that does not compile is bad usage like any other, with
    // libpcap's message; the run compiles it again (it takes microseconds).
    if (PacketFilter check; !check.Compile(options->expression, error)) return kExitUsage;
    return kExitOk;
}

} // namespace qmx::dump
