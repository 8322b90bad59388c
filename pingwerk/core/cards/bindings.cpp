// bindings.cpp - FindBinding.
#include "bindings.h"

#include <cctype>
#include <strings.h>

#include "address.h"

namespace pingwerk {
namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
}

// A whole word: "eth1" stands in "eth1 (e1000)" but not in "eth10 (e1000)".
bool ContainsWord(const std::string &text, const std::string &word)
{
    if (word.empty())
        return false;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startOk = at == 0 || !IsWordCharacter(text[at - 1]);
        const size_t end = at + word.size();
        const bool endOk = end == text.size() || !IsWordCharacter(text[end]);
        if (startOk && endOk)
            return true;
    }
    return false;
}

// Addresses in bindings are dotted texts; the text is parsed as the page parses it.
uint32_t DottedAddress(std::string_view text)
{
    return text.empty() ? 0 : ParseAddress(text);
}

} // namespace

int FindBinding(const std::vector<BindingEntry> &bindings, std::string_view description,
                std::string_view addressText)
{
    const uint32_t wanted = DottedAddress(addressText);
    if (wanted != 0) {
        for (size_t i = 0; i < bindings.size(); ++i)
            if (DottedAddress(bindings[i].ipAddress) == wanted)
                return static_cast<int>(i);
    }
    int dialUp = -1;
    for (size_t i = 0; i < bindings.size(); ++i)
        if (strcasecmp(bindings[i].driverName.c_str(), kDialUpDriverName) == 0)
            dialUp = static_cast<int>(i);
    if (bindings.size() == 1)
        return 0;
    if (bindings.size() == 2 && dialUp >= 0)
        return dialUp == 0 ? 1 : 0;
    const std::string lowerDescription = Lower(description);
    for (size_t i = 0; i < bindings.size(); ++i)
        if (ContainsWord(lowerDescription, Lower(bindings[i].driverName)))
            return static_cast<int>(i);
    return -1;
}

} // namespace pingwerk
