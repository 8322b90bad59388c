// reg_text.h - REGEDIT4 text import and export for the registry.
//
// The text form:
//   REGEDIT4
//   ; a comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane]     creates the key (and its parents)
//   [-HKEY_LOCAL_MACHINE\SOFTWARE\Old]         deletes the key with all beneath it
//   "Name"="text with \\ and \" escaped"
//   "Count"=dword:0000001f
//   "Bytes"=hex:01,02,ff,\                     a trailing backslash continues the line
//     03,04
//   "Gone"=-                                   deletes the value
//   @="text"                                   the key's unnamed value
// Strings that hold a line break or a NUL are written as hex(1): (their bytes
// and a NUL), hex(3): is the same as hex:, hex(4): takes four bytes, low byte first.
#pragma once

#include <string>
#include <string_view>

#include "zephrane/registry.h"

namespace zephrane::registry {

// Applies the text in one transaction: everything or, on any error, nothing.
// A malformed text gives REG_BAD_ARGUMENT and `error` "line N: reason";
// REG_STORE_ERROR when the database fails.
RegStatus ImportRegText(std::string_view text, std::string &error);
// As above; `sourceName` names the input in errors: "<sourceName>:N: reason".
RegStatus ImportRegText(std::string_view text, std::string_view sourceName, std::string &error);
// Reads and imports a file; a file that cannot be read is REG_BAD_ARGUMENT
// with "<path>: reason".
RegStatus ImportRegFile(const std::string &path, std::string &error);
// Writes the key and every subkey beneath it, depth first in creation order,
// as REGEDIT4 text that imports back to the same content. REG_NOT_FOUND when
// the key does not exist.
RegStatus ExportRegText(std::string_view keyPath, std::string &out);
// The text line of one value as export writes it, without the final newline:
// "Name"="text", "Name"=dword:0000001f, "Name"=hex:01,02 or @=... for the unnamed value.
std::string FormatRegValue(std::string_view name, const Value &value);

} // namespace zephrane::registry
