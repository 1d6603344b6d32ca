/*
 * Looks up names and addresses in the root's host table and converts IPv4 addresses to and from
 * text. Both lookups pass a callback to forEachHostLine, which reads the file anew each time, so
 * an edited table counts at once. The scan ends at the first line the callback accepts, so the
 * earliest match wins.
 */
#include "mac/HostTable.h"

#include "mac/PlatformRoot.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <strings.h>

namespace mac {

namespace {

// Calls fn with each IPv4 line's address and names until it answers true.
void forEachHostLine(const std::function<bool(std::uint32_t, const std::vector<std::string>&)>& fn) {
    auto file = PlatformRoot::tryMap(kHostTableMacPath);
    if (!file)
        return;
    std::ifstream in(*file);
    std::string line;
    while (std::getline(in, line)) {
        // Cutting here first allows a comment after the names; a line that is all comment is left
        // without an address word and skipped.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string address;
        if (!(words >> address))
            continue;
        in_addr parsed{};
        // inet_pton takes only the full dotted form, so "::1" is skipped, and so is "127.1", which
        // parseIPv4Address accepts.
        if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
            continue;
        std::vector<std::string> names;
        for (std::string name; words >> name;)
            names.push_back(name);
        if (!names.empty() && fn(parsed.s_addr, names))
            return;
    }
}

} // namespace

std::optional<std::uint32_t> parseIPv4Address(const std::string& text) {
    in_addr parsed{};
    // inet_aton stops at a zero byte, so text holding one would be judged by its beginning alone.
    if (text.find('\0') != std::string::npos || inet_aton(text.c_str(), &parsed) == 0)
        return std::nullopt;
    return parsed.s_addr;
}

std::string formatIPv4Address(std::uint32_t address) {
    in_addr a{};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::optional<std::uint32_t> hostAddressForName(const std::string& name) {
    std::optional<std::uint32_t> found;
    if (name.empty())
        return found;
    forEachHostLine([&](std::uint32_t address, const std::vector<std::string>& names) {
        for (const auto& n : names)
            if (strcasecmp(n.c_str(), name.c_str()) == 0) {
                found = address;
                return true;
            }
        return false;
    });
    return found;
}

std::optional<std::string> hostNameForAddress(std::uint32_t address) {
    std::optional<std::string> found;
    forEachHostLine([&](std::uint32_t listed, const std::vector<std::string>& names) {
        if (listed != address)
            return false;
        // There is a first name to take, since forEachHostLine passes on only lines with at least
        // one.
        found = names.front();
        return true;
    });
    return found;
}

} // namespace mac
