// help_text.cpp - the launchers' --help, from the variant table, so that it
// names exactly what the build knows.
#include "help_text.h"

namespace rmshared {
namespace {

void AppendComponents(std::string &text, const ComponentList &list) {
    for (int i = 0; i < list.count; ++i) {
        text += ' ';
        text += list.files[i];
    }
    text += '\n';
}

} // namespace

std::string HelpText(const VariantConfig &variant) {
    std::string text = "Usage: ";
    text += variant.program;
    std::string key;
    if (variant.fixedProduct) {
        text += "\n\nRemoves " + std::string(variant.fixedProduct) +
                ": lowers the shared-use counts of its components, deletes those no\n"
                "longer used from the shared folder and hands each installation to uninst.exe.\n\n"
                "Its shared components:";
        AppendComponents(text, *variant.fixedList);
        key = "SOFTWARE\\Zephrane\\" + std::string(variant.fixedProduct);
    } else {
        text += " APPLICATION NAME\n\nRemoves the named application: lowers the shared-use counts of its\n"
                "components, deletes those no longer used from the shared folder and hands each\n"
                "installation to uninst.exe. The whole command line is the name.\n\n"
                "Applications it knows (in any letter case) and their shared components:\n";
        for (int i = 0; i < variant.rowCount; ++i) {
            text += "  ";
            text += variant.rows[i].name;
            text += ':';
            AppendComponents(text, *variant.rows[i].components);
        }
        text += "Any other name has no shared components; its installations are still handed over.\n";
        key = "SOFTWARE\\ZEPHRANE\\APPLICATION NAME";
    }
    text += "\nRegistry (HKEY_LOCAL_MACHINE):\n"
            "  " + key + "\n"
            "      InstallNo    32-bit number: the installations recorded, N\n"
            "      Key1 .. KeyN text: each installation's uninstall log path (at most 255\n"
            "                   characters); Key2 .. KeyN are deleted once handed over\n"
            "  SOFTWARE\\ZEPHRANE\n"
            "      one text value per shared component, named by its file name: its\n"
            "      shared-use count in decimal; at 1 or below the value and the file go\n"
            "\nEnvironment:\n"
            "  ZEPHRANE_WINDIR    the Windows directory (a relative one is taken from the\n"
            "                     current folder): holds uninst.exe; the shared folder is\n"
            "                     its parent's \"Program Files/Common Files/ZephraneShared/\"\n"
            "  ZEPHRANE_CONFIRM   \"yes\" answers the question Yes (for scripts)\n"
            "  ZEPHRANE_REGISTRY  the registry database\n"
            "Without a display, messages go to standard error.\n"
            "\nExit status: 0 when done, answered No, or nothing is recorded; 1 when the\n"
            "Windows directory or uninst.exe cannot be used, or the first log path is\n"
            "refused. There are no usage errors: every argument is part of the name.\n";
    return text;
}

} // namespace rmshared
