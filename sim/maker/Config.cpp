/*
 * Turns the world's "Maker" section and its fault entries into option structures, with a default
 * for each key left out. An unknown fault kind is reported by an exception, so a misspelt entry
 * cannot pass unnoticed.
 */
#include "Config.h"

#include <utility>

namespace simmaker {

namespace {

// Read in both directions, by faultKindName and by Fault::fromValue, so a new kind needs its row
// here to be usable in a world.
const std::pair<FaultKind, const char*> kKindNames[] = {
    {FaultKind::Refuse, "Refuse"},
    {FaultKind::Drop, "Drop"},
    {FaultKind::Stall, "Stall"},
    {FaultKind::Truncate, "Truncate"},
    {FaultKind::NotFound, "NotFound"},
    {FaultKind::ServerError, "ServerError"},
    {FaultKind::Malformed, "Malformed"},
    {FaultKind::WrongHost, "WrongHost"},
    {FaultKind::UntrustedCertificate, "UntrustedCertificate"},
};

} // namespace

// Only A-Z change, whatever the locale; bytes of other characters stay as they are.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const char* faultKindName(FaultKind kind) {
    for (const auto& [k, name] : kKindNames)
        if (k == kind)
            return name;
    return "?";
}

Fault Fault::fromValue(const mac::Value& entry) {
    Fault f;
    f.service = entry["Service"].asString("*");
    // Lowered here because host names are compared without case.
    f.host = lowerAscii(entry["Host"].asString());
    f.call = static_cast<int>(entry["Call"].asInteger(0));
    f.times = static_cast<int>(entry["Times"].asInteger(1));
    f.status = static_cast<int>(entry["Status"].asInteger(500));
    f.body = entry["Body"].asString();
    f.stallMs = static_cast<std::uint64_t>(entry["StallMs"].asInteger(30000));
    // The two status numbers are accepted as other spellings and turned into the table's names
    // before the lookup.
    std::string kind = entry["Kind"].asString();
    if (kind == "404")
        kind = "NotFound";
    else if (kind == "500")
        kind = "ServerError";
    for (const auto& [k, name] : kKindNames) {
        if (kind == name) {
            f.kind = k;
            return f;
        }
    }
    throw ConfigError("unknown fault kind: " + kind);
}

MakerOptions MakerOptions::fromSection(const mac::Value& section) {
    MakerOptions o;
    o.loopback = section["Loopback"].asString(o.loopback);
    o.httpPort = static_cast<int>(section["HttpPort"].asInteger(0));
    o.httpsPort = static_cast<int>(section["HttpsPort"].asInteger(0));
    o.https = section["Https"].asBool(true);
    // Anything but a dictionary leaves the default empty one in place.
    if (section.isDictionary())
        o.section = section;
    return o;
}

} // namespace simmaker
