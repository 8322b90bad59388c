// regtext_fuzz.cpp - fuzz target: REGEDIT4 text imported into a temporary
// registry, as zreg import and the monitor's decoders.reg do.
//
// A text the importer takes must survive a round trip: its export imports
// again into an empty registry and exports to the same text; that is what
// a user relies on who saves a key and restores it. The registry is emptied
// before every input, so each input meets the same empty registry.
#include <string>
#include <string_view>
#include <vector>

#include "chain_fixture.h"
#include "fuzz_support.h"
#include "zephrane/reg_text.h"
#include "zephrane/registry.h"

namespace {

namespace reg = zephrane::registry;
using zephrane::fuzz::Require;

constexpr std::string_view kRoots[] = {"HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// Removes every subkey and value of both roots.
void Empty() {
    for (std::string_view root : kRoots) {
        reg::Key key;
        Require(reg::OpenKey(root, key) == reg::REG_OK, "a root cannot be opened");
        std::string name;
        while (reg::EnumSubkey(key, 0, name) == reg::REG_OK)
            Require(reg::DeleteKey(std::string(root) + "\\" + name) == reg::REG_OK, "a subkey cannot be deleted");
        std::vector<std::string> values;
        Require(reg::ListValues(key, values) == reg::REG_OK, "the values of a root cannot be listed");
        for (const std::string &value : values)
            Require(reg::DeleteValue(key, value) == reg::REG_OK, "a value of a root cannot be deleted");
    }
}

// A fresh registry for the process; the database is made by the first
// write, so that every input finds the roots there.
void MakeRegistry() {
    static qmx::testing::TemporaryRegistry registry;
    static const bool made = [] {
        reg::Key key;
        return reg::CreateKey(kRoots[0], key) == reg::REG_OK;
    }();
    Require(made, "the registry cannot be made");
}

std::vector<std::string> ExportRoots() {
    std::vector<std::string> texts;
    for (std::string_view root : kRoots) {
        std::string text;
        Require(reg::ExportRegText(root, text) == reg::REG_OK, "a root cannot be exported");
        texts.push_back(text);
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MakeRegistry();
    Empty();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string error;
    reg::RegStatus status = reg::ImportRegText(text, "input", error);
    Require(status == reg::REG_OK || status == reg::REG_BAD_ARGUMENT, "an import failed in the store");
    Require((status == reg::REG_OK) == error.empty(), "an import's error text disagrees with its status");
    if (status != reg::REG_OK) {
        // A refused text changes nothing.
        std::vector<std::string> after = ExportRoots();
        Require(after[0] == "REGEDIT4\n\n[HKEY_LOCAL_MACHINE]\n" && after[1] == "REGEDIT4\n\n[HKEY_USERS]\n",
                "a refused import left changes behind");
        return 0;
    }
    const std::vector<std::string> exported = ExportRoots();
    Empty();
    for (const std::string &again : exported) {
        Require(reg::ImportRegText(again, "export", error) == reg::REG_OK, "an export does not import again");
    }
    Require(ExportRoots() == exported, "an export imported again exports otherwise");
    return 0;
}
