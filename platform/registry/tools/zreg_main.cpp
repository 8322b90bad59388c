// zreg_main.cpp - zreg, the command-line tool for the Zephrane registry: read,
// write, list and delete keys and values, import and export REGEDIT4 text.
//
// Values, names and file names come from anyone who could write the
// database or the file: what zreg prints to a terminal has its terminal
// controls escaped (zephrane/terminal_text.h). Output to a file or a pipe
// stays byte for byte what is stored, so an export re-imports unchanged.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/reg_text.h"
#include "zephrane/registry.h"
#include "zephrane/terminal_text.h"
#include "zephrane/version.h"

namespace reg = zephrane::registry;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitMissing = 1; // missing key or value, or a store error
constexpr int kExitUsage = 2;   // bad command line or malformed input

constexpr const char *kUsage = R"(usage:
  zreg get KEY NAME              print a value: a string's text, a 32-bit value
                                 in decimal, binary bytes as hex ("01 02 ff")
  zreg set KEY NAME TEXT         set a string value (creates the key)
  zreg set KEY NAME --dword N    set a 32-bit value, N decimal or 0x hex
  zreg delete KEY [NAME]         delete a value, or a key with all beneath it
  zreg list KEY                  subkeys, one per line as NAME\, then values as
                                 .reg lines: "NAME"="text", "NAME"=dword:0000001f,
                                 "NAME"=hex:01,02 (@= for the unnamed value)
  zreg import FILE               merge a REGEDIT4 file (- reads standard input);
                                 [-KEY] deletes a key, "NAME"=- a value; all or nothing
  zreg export KEY [FILE]         write KEY and all its subkeys as REGEDIT4 text
                                 (standard output without FILE)

What goes to a terminal shows control characters as \xHH or \uHHHH (C0 and
C1 controls; in UTF-8 locales also the bidirectional overrides); a file or
a pipe gets the bytes as stored.
  zreg --help
  zreg --version

KEY is HKEY_LOCAL_MACHINE\..., HKLM\..., HKEY_USERS\... or HKU\...; without a
root it lies under HKEY_LOCAL_MACHINE. Names compare without regard to case.
The database is $ZEPHRANE_REGISTRY, else $XDG_DATA_HOME/zephrane/registry.db,
else ~/.local/share/zephrane/registry.db.

exit status: 0 done, 1 missing key or value or a database error,
2 bad usage or malformed input.
)";

// How a text reaches a stream: escaped when the stream is a terminal.
struct Shown {
    bool terminal;
    bool utf8;
};

Shown ShownOn(FILE *stream) { return {isatty(fileno(stream)) == 1, zephrane::terminal::Utf8Locale()}; }

// Writes text as it is, or escaped for a terminal; lines keeps the line
// breaks of a text made of lines.
void Write(FILE *stream, std::string_view text, bool lines) {
    Shown shown = ShownOn(stream);
    if (!shown.terminal) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::string escaped;
    zephrane::terminal::AppendEscaped(escaped, text, shown.utf8, lines);
    std::fwrite(escaped.data(), 1, escaped.size(), stream);
}

// "zreg: " and a message on stderr, which may hold names from the command
// line, the database or a file.
void Error(std::string_view message) {
    std::string line = "zreg: ";
    line += message;
    line += '\n';
    Write(stderr, line, true);
}

int Usage(const char *problem) {
    Error(std::string(problem) + " (zreg --help shows the usage)");
    return kExitUsage;
}

int ExitFor(reg::RegStatus status) {
    switch (status) {
    case reg::REG_OK:
        return kExitOk;
    case reg::REG_BAD_ARGUMENT:
        return kExitUsage;
    default:
        return kExitMissing;
    }
}

int Fail(reg::RegStatus status, std::string_view what) {
    Error(std::string(what) + ": " + reg::StatusText(status));
    return ExitFor(status);
}

std::optional<uint32_t> ParseDword(const std::string &text) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char *end = nullptr;
    unsigned long long number = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (errno != 0 || end == nullptr || *end != '\0' || number > 0xffffffffull) return std::nullopt;
    return static_cast<uint32_t>(number);
}

std::string HexBytes(const std::vector<uint8_t> &bytes) {
    std::string text;
    char hex[4];
    for (uint8_t byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        if (!text.empty()) text += ' ';
        text += hex;
    }
    return text;
}

int Get(const std::string &keyPath, const std::string &name) {
    reg::Key key;
    reg::Value value;
    reg::RegStatus status = reg::OpenKey(keyPath, key);
    if (status == reg::REG_OK) status = reg::ReadValue(key, name, value);
    if (status != reg::REG_OK) return Fail(status, keyPath + " " + name);
    switch (value.type) {
    case reg::ValueType::String:
        Write(stdout, value.text, false);
        std::fputc('\n', stdout);
        break;
    case reg::ValueType::Dword:
        std::printf("%u\n", value.dword);
        break;
    case reg::ValueType::Binary:
        std::printf("%s\n", HexBytes(value.bytes).c_str());
        break;
    }
    return kExitOk;
}

int Set(const std::vector<std::string> &args) {
    reg::Value value;
    if (args.size() == 3) {
        value.type = reg::ValueType::String;
        value.text = args[2];
    } else if (args.size() == 4 && args[2] == "--dword") {
        std::optional<uint32_t> number = ParseDword(args[3]);
        if (!number) return Usage("--dword takes a number from 0 to 4294967295 (decimal or 0x hex)");
        value.type = reg::ValueType::Dword;
        value.dword = *number;
    } else {
        return Usage("set takes KEY NAME TEXT or KEY NAME --dword N");
    }
    reg::Key key;
    reg::RegStatus status = reg::CreateKey(args[0], key);
    if (status == reg::REG_OK) status = reg::WriteValue(key, args[1], value);
    return status == reg::REG_OK ? kExitOk : Fail(status, args[0] + " " + args[1]);
}

int Delete(const std::vector<std::string> &args) {
    if (args.size() == 1) {
        reg::RegStatus status = reg::DeleteKey(args[0]);
        return status == reg::REG_OK ? kExitOk : Fail(status, args[0]);
    }
    reg::Key key;
    reg::RegStatus status = reg::OpenKey(args[0], key);
    if (status == reg::REG_OK) status = reg::DeleteValue(key, args[1]);
    return status == reg::REG_OK ? kExitOk : Fail(status, args[0] + " " + args[1]);
}

int List(const std::string &keyPath) {
    reg::Key key;
    reg::RegStatus status = reg::OpenKey(keyPath, key);
    std::vector<std::string> subkeys;
    std::string name;
    uint32_t index = 0;
    while (status == reg::REG_OK && (status = reg::EnumSubkey(key, index, name)) == reg::REG_OK) {
        subkeys.push_back(name);
        ++index;
    }
    if (status == reg::REG_NO_MORE_ITEMS) status = reg::REG_OK;
    std::vector<std::string> valueNames;
    if (status == reg::REG_OK) status = reg::ListValues(key, valueNames);
    std::string out;
    for (const std::string &subkey : subkeys) out += subkey + "\\\n";
    for (const std::string &valueName : valueNames) {
        reg::Value value;
        if (status == reg::REG_OK) status = reg::ReadValue(key, valueName, value);
        out += reg::FormatRegValue(valueName, value) + "\n";
    }
    if (status != reg::REG_OK) return Fail(status, keyPath);
    Write(stdout, out, true);
    return kExitOk;
}

int Import(const std::string &file) {
    std::string error;
    reg::RegStatus status;
    if (file == "-") {
        std::string text(std::istreambuf_iterator<char>(std::cin), {});
        status = reg::ImportRegText(text, "stdin", error);
    } else {
        status = reg::ImportRegFile(file, error);
    }
    if (status != reg::REG_OK) Error("import: " + error);
    return ExitFor(status);
}

int Export(const std::vector<std::string> &args) {
    std::string text;
    reg::RegStatus status = reg::ExportRegText(args[0], text);
    if (status != reg::REG_OK) return Fail(status, args[0]);
    if (args.size() == 1) {
        Write(stdout, text, true);
        return std::fflush(stdout) == 0 ? kExitOk : kExitMissing;
    }
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out) out.close();
    if (!out) {
        Error(args[1] + ": " + std::strerror(errno));
        return kExitMissing;
    }
    return kExitOk;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return Usage("no command given");
    if (zephrane::AsksForVersion(argc, argv)) return zephrane::PrintVersion("zreg");
    std::string_view command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (command == "get") return args.size() == 2 ? Get(args[0], args[1]) : Usage("get takes KEY NAME");
    if (command == "set") return Set(args);
    if (command == "delete") return args.size() == 1 || args.size() == 2 ? Delete(args) : Usage("delete takes KEY [NAME]");
    if (command == "list") return args.size() == 1 ? List(args[0]) : Usage("list takes KEY");
    if (command == "import") return args.size() == 1 ? Import(args[0]) : Usage("import takes FILE (or -)");
    if (command == "export") return args.size() == 1 || args.size() == 2 ? Export(args) : Usage("export takes KEY [FILE]");
    return Usage(("unknown command '" + std::string(command) + "'").c_str());
}
