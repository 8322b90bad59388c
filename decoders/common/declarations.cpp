// declarations.cpp - answering the host's registration calls from a
// plug-in's table of declarations.
#include "declarations.h"

#include "decoder_support.h"

namespace qmx {

ParseStatus RegisterOnly(ParserRegistration *reg, const Declaration &d) {
    FillRegistration(reg, d.name, d.level, d.key, d.keySpace, d.maxDetailLines, d.summary, d.details);
    return PARSE_LAST;
}

ParseStatus RegisterInTurn(ParserRegistration *reg, std::span<const Declaration> declarations, int *calls) {
    if (*calls < 0 || static_cast<size_t>(*calls) >= declarations.size()) return PARSE_REJECTED;
    const Declaration &d = declarations[static_cast<size_t>((*calls)++)];
    FillRegistration(reg, d.name, d.level, d.key, d.keySpace, d.maxDetailLines, d.summary, d.details);
    return static_cast<size_t>(*calls) == declarations.size() ? PARSE_LAST : PARSE_MORE;
}

} // namespace qmx
