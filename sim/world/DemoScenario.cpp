/*
 * Turns a world into the variant a scenario describes, working on values in memory and writing
 * nothing back to disk. loadDemoScenario checks the form of the scenario's members,
 * applyDemoScenario merges them into the world, and preferLanguage separately reorders the host's
 * languages. Nested values are copied out, changed and set back, so a change without its closing
 * set would be lost.
 */
#include "world/DemoScenario.h"

#include <cctype>
#include <stdexcept>

namespace sim {

namespace {

// Merges dictionaries member by member and replaces anything else whole: {A = {x = 1; y = 2}}
// under {A = {y = 3}} gives {A = {x = 1; y = 3}}, while an array in the overlay takes the place of
// the old one.
void mergeOver(mac::Value& base, const mac::Value& overlay) {
    if (!base.isDictionary() || !overlay.isDictionary()) {
        base = overlay;
        return;
    }
    for (const auto& [key, value] : overlay.dictionaryValue()) {
        mac::Value member = base[key];
        mergeOver(member, value);
        base.set(key, member);
    }
}

} // namespace

mac::Value loadDemoScenario(const std::filesystem::path& file) {
    std::string error;
    auto scenario = mac::readPlistFile(file, &error);
    if (!scenario)
        throw std::runtime_error("cannot read scenario file " + file.string() + ": " + error);
    if (!scenario->isDictionary())
        throw std::runtime_error("scenario file " + file.string() + " is not a dictionary");
    const mac::Value& router = (*scenario)["Router"];
    const mac::Value& world = (*scenario)["World"];
    const mac::Value& overrides = (*scenario)["RouterOverrides"];
    const mac::Value& leaveOut = (*scenario)["LeaveOut"];
    // LeaveOut may be missing, but a single member that is no text makes the whole file unusable.
    bool names = leaveOut.isNull() || leaveOut.isArray();
    for (const mac::Value& name : leaveOut.arrayValue())
        names = names && name.isString();
    if ((!router.isNull() && !router.isString()) || (!world.isNull() && !world.isDictionary()) ||
        (!overrides.isNull() && !overrides.isDictionary()) || !names)
        throw std::runtime_error("scenario file " + file.string() +
                                 ": Router is a file name, World and RouterOverrides dictionaries, LeaveOut a list "
                                 "of program names");
    return *scenario;
}

mac::Value applyDemoScenario(mac::Value world, const mac::Value& scenario) {
    // Merged first, so routers and bundles that the scenario's own World brings in also get the
    // overrides and the left-out names below.
    if (scenario["World"].isDictionary())
        mergeOver(world, scenario["World"]);
    if (world["Routers"].isArray()) {
        mac::Value routers(mac::Array{});
        for (mac::Value router : world["Routers"].arrayValue()) {
            if (scenario["Router"].isString())
                router.set("Scenario", scenario["Router"]);
            if (scenario["RouterOverrides"].isDictionary()) {
                // A router without Overrides takes the scenario's as they are, since merging over
                // a value that is no dictionary replaces it.
                mac::Value overrides = router["Overrides"];
                mergeOver(overrides, scenario["RouterOverrides"]);
                router.set("Overrides", overrides);
            }
            routers.append(router);
        }
        world.set("Routers", routers);
    }
    if (scenario["LeaveOut"].isArray() && world["Bundles"].isArray()) {
        mac::Value bundles(mac::Array{});
        for (mac::Value bundle : world["Bundles"].arrayValue()) {
            mac::Value executables = bundle["Executables"];
            if (executables.isDictionary()) {
                for (const mac::Value& name : scenario["LeaveOut"].arrayValue())
                    executables.erase(name.asString());
                bundle.set("Executables", executables);
            }
            bundles.append(bundle);
        }
        world.set("Bundles", bundles);
    }
    return world;
}

mac::Value preferLanguage(mac::Value world, const std::string& language) {
    // A language code: letters, then region or script parts after "-" or "_" ("de", "pt-BR", "zh_Hans").
    bool code = !language.empty() && language.size() <= 35 && std::isalpha(static_cast<unsigned char>(language[0]));
    for (const char c : language)
        code = code && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
    if (!code)
        throw std::runtime_error("\"" + language + "\" is not a language code");
    // With ("en", "de", "fr") and "de" the list becomes ("de", "en", "fr"). The comparison is
    // exact, so a "de-DE" in the list stays as an entry of its own.
    mac::Value languages = mac::Value::array({language});
    for (const mac::Value& other : world["Host"]["Languages"].arrayValue())
        if (other.asString() != language)
            languages.append(other);
    mac::Value host = world["Host"];
    host.set("Languages", languages);
    world.set("Host", host);
    return world;
}

} // namespace sim
