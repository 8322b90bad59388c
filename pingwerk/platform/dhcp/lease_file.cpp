// lease_file.cpp - a reader of dhclient's lease file syntax: statements end
// with ';', lease blocks are "lease { ... }", '#' starts a comment, strings
// are quoted. Times are "expire W YYYY/MM/DD HH:MM:SS;" in UTC, or
// "expire epoch N;", or "expire never;".
#include "lease_file.h"

#include <arpa/inet.h>

#include <charconv>
#include <ctime>

namespace pingwerk::dhcp {
namespace {

std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The words of a statement, quotes removed from a quoted word.
std::vector<std::string_view> Words(std::string_view statement)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < statement.size()) {
        at = statement.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos)
            break;
        if (statement[at] == '"') {
            const size_t close = statement.find('"', at + 1);
            if (close == std::string_view::npos)
                break;
            words.push_back(statement.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            const size_t end = statement.find_first_of(" \t\r\n", at);
            words.push_back(statement.substr(at, end == std::string_view::npos ? end : end - at));
            at = end;
        }
    }
    return words;
}

uint32_t ParseIpv4(std::string_view text)
{
    const std::string copy(text);
    in_addr address{};
    return inet_pton(AF_INET, copy.c_str(), &address) == 1 ? address.s_addr : 0;
}

template <typename T>
bool Number(std::string_view text, T &value)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "YYYY/MM/DD" "HH:MM:SS" in UTC to seconds since the epoch.
bool ParseUtc(std::string_view date, std::string_view clock, int64_t &seconds)
{
    int year, month, day, hour, minute, second;
    if (date.size() != 10 || clock.size() != 8 || date[4] != '/' || date[7] != '/' || clock[2] != ':' ||
        clock[5] != ':')
        return false;
    if (!Number(date.substr(0, 4), year) || !Number(date.substr(5, 2), month) || !Number(date.substr(8, 2), day) ||
        !Number(clock.substr(0, 2), hour) || !Number(clock.substr(3, 2), minute) ||
        !Number(clock.substr(6, 2), second))
        return false;
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    seconds = timegm(&time);
    return true;
}

void ApplyStatement(const std::vector<std::string_view> &words, Lease &lease)
{
    if (words.size() == 2 && words[0] == "interface") {
        lease.interfaceName = std::string(words[1]);
    } else if (words.size() == 2 && words[0] == "fixed-address") {
        lease.address = ParseIpv4(words[1]);
    } else if (words.size() == 3 && words[0] == "option" && words[1] == "dhcp-server-identifier") {
        lease.server = ParseIpv4(words[2]);
    } else if (words.size() >= 2 && words[0] == "expire") {
        int64_t seconds = 0;
        if (words[1] == "never")
            lease.expires = kNeverExpires;
        else if (words.size() == 3 && words[1] == "epoch" && Number(words[2], seconds))
            lease.expires = seconds;
        else if (words.size() == 4 && ParseUtc(words[2], words[3], seconds))
            lease.expires = seconds;
    }
}

} // namespace

std::vector<Lease> ParseLeaseFile(std::string_view text)
{
    std::vector<Lease> leases;
    Lease current;
    bool inLease = false;
    std::string statement;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!quoted && c == '#') {
            const size_t end = text.find('\n', i);
            if (end == std::string_view::npos)
                break;
            i = end;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (quoted || (c != ';' && c != '{' && c != '}')) {
            statement += c;
            continue;
        }
        const std::string_view words = Trim(statement);
        if (c == '{') {
            // Nested blocks inside a lease are skipped as single statements.
            if (!inLease && words == "lease") {
                inLease = true;
                current = Lease{};
            }
        } else if (c == '}') {
            if (inLease && !current.interfaceName.empty() && current.address != 0)
                leases.push_back(current);
            inLease = false;
        } else if (inLease) {
            ApplyStatement(Words(words), current);
        }
        statement.clear();
    }
    return leases;
}

} // namespace pingwerk::dhcp
