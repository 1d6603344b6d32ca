/*
 * Picks the package or firmware image that an update request is offered. softwareOffer and
 * firmwareOffer each supply only a list and a matching rule; bestOffer does the choosing, compares
 * versions through compareVersions and fills in the defaults for address and checksum. An empty
 * result means that there is nothing to offer.
 */
#include "Catalogue.h"

#include "world/Files.h"

namespace simmaker {

namespace {

// A checksum given in the entry wins over the computed one, even if it does not fit the file, and
// may be text or a whole number. Only without one is the file read.
std::string checksumOf(const mac::Value& entry) {
    if (entry["Checksum"].isString())
        return entry["Checksum"].string();
    if (entry["Checksum"].isInteger())
        return std::to_string(entry["Checksum"].asInteger());
    const auto bytes = sim::files::read(entry["File"].asString());
    return bytes ? std::to_string(sim::files::crc32(*bytes)) : "0";
}

// The highest-version entry that matches, offered when newer than installed (or Always).
template <typename Match>
std::optional<Offer> bestOffer(const mac::Value& entries, const mac::Value& hosts, const std::string& installed,
                               Match matches) {
    // Points into the entries, which must therefore outlive the search.
    const mac::Value* best = nullptr;
    // Only a strictly higher version replaces the best so far, so of equal ones, such as "1.5" and
    // "1.5.0", the first listed stays.
    for (const auto& entry : entries.arrayValue())
        if (matches(entry) &&
            (!best || compareVersions(entry["Version"].asString(), (*best)["Version"].asString()) > 0))
            best = &entry;
    if (!best)
        return std::nullopt;
    const std::string version = (*best)["Version"].asString();
    // Always lifts only the comparison with the installed version. It is read from the highest
    // match, so on a lower entry it has no effect.
    if (!(*best)["Always"].asBool(false) && compareVersions(version, installed) <= 0)
        return std::nullopt;
    Offer offer;
    offer.version = version;
    offer.uri = (*best)["URI"].asString("http://" + hosts["Download"].asString() + "/" + (*best)["File"].asString());
    offer.checksum = checksumOf(*best);
    // The whole entry goes along so that callers can read its further keys.
    offer.entry = *best;
    return offer;
}

} // namespace

// "2.1.40.140000" gives 2, 1, 40, 140000 and "1.5" gives 1, 5, 0, 0. A fifth part is ignored.
std::array<std::uint64_t, 4> parseVersion(std::string_view text) {
    std::array<std::uint64_t, 4> parts{};
    std::size_t index = 0, start = 0;
    // start may equal the size: after the dot in "1." it is 2, which yields an empty last part and
    // counts as 0.
    while (index < parts.size() && start <= text.size()) {
        std::size_t dot = text.find('.', start);
        std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        std::uint64_t value = 0;
        // Eighteen digits always fit in 64 bits. A longer part may wrap around in the loop below,
        // but its value is then discarded.
        bool number = !part.empty() && part.size() <= 18;
        for (char c : part) {
            if (c < '0' || c > '9') {
                number = false;
                break;
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        parts[index++] = number ? value : 0;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

// Parts compare as numbers from the left and the first difference decides, so "1.10" is higher
// than "1.9".
int compareVersions(std::string_view a, std::string_view b) {
    const auto x = parseVersion(a), y = parseVersion(b);
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

std::optional<Offer> softwareOffer(const mac::Value& section, const mac::Value& hosts, const std::string& type,
                                   const std::string& installedVersion) {
    return bestOffer(section["Update"]["Software"], hosts, installedVersion,
                     [&](const mac::Value& entry) { return entry["Type"].asString() == type; });
}

std::optional<Offer> firmwareOffer(const mac::Value& section, const mac::Value& hosts, const std::string& model,
                                   const std::string& hardwareVersion, const std::string& currentVersion) {
    // An entry without HardwareVersion fits every revision of the model; one that names it must
    // match exactly.
    return bestOffer(section["Update"]["Firmware"], hosts, currentVersion, [&](const mac::Value& entry) {
        return entry["Model"].asString() == model &&
               (!entry.contains("HardwareVersion") || entry["HardwareVersion"].asString() == hardwareVersion);
    });
}

} // namespace simmaker
