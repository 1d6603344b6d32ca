/*
 * Turns a router scenario, read from a plist or given as a dictionary, into one complete state
 * dictionary. Loading and resolving call each other along the chain of "Base" entries: the deepest
 * base is built first, then each scenario nearer the start is merged over it. One set of visited
 * paths is shared by the whole chain, and failures surface as ScenarioError.
 */
#include "Scenario.h"

#include <cstdlib>
#include <set>

namespace simrouter {

namespace fs = std::filesystem;

namespace {

mac::Value resolve(const mac::Value& scenario, const fs::path& folder, std::set<std::string>& seen);

mac::Value loadFile(const std::string& nameOrPath, const fs::path& folder, std::set<std::string>& seen) {
    fs::path path = nameOrPath;
    if (path.is_relative())
        path = (folder.empty() ? scenarioFolder() : folder) / path;
    // Canonical form, so that two spellings of one path count as the same file and a loop of bases
    // ends here instead of recursing forever.
    std::string key = fs::weakly_canonical(path).string();
    if (!seen.insert(key).second)
        throw ScenarioError("scenario bases on itself: " + nameOrPath);
    std::string error;
    auto value = mac::readPlistFile(path, &error);
    if (!value || !value->isDictionary())
        throw ScenarioError("cannot read router scenario " + path.string() + (error.empty() ? "" : ": " + error));
    // A relative "Base" is looked up beside the file that names it.
    return resolve(*value, path.parent_path(), seen);
}

mac::Value resolve(const mac::Value& scenario, const fs::path& folder, std::set<std::string>& seen) {
    if (!scenario.isDictionary())
        throw ScenarioError("a router scenario must be a dictionary");
    mac::Value state;
    const std::string base = scenario["Base"].asString();
    if (!base.empty())
        state = loadFile(base, folder, seen);
    else
        state = mac::Value(mac::Dictionary{});
    deepMerge(state, scenario);
    // The merge copied the scenario's own "Base" into the state.
    state.erase("Base");
    return state;
}

} // namespace

fs::path scenarioFolder() {
    // A variable set to empty text counts as unset.
    if (const char* env = std::getenv("RS_ROUTER_SCENARIOS"); env && *env)
        return env;
#ifdef RS_ROUTER_SCENARIO_DIR
    return RS_ROUTER_SCENARIO_DIR;
#else
    return fs::current_path() / "scenarios";
#endif
}

mac::Value loadScenario(const std::string& nameOrPath, const fs::path& folder) {
    std::set<std::string> seen;
    return loadFile(nameOrPath, folder, seen);
}

mac::Value resolveScenario(const mac::Value& scenario, const fs::path& folder) {
    std::set<std::string> seen;
    return resolve(scenario, folder.empty() ? scenarioFolder() : folder, seen);
}

// Overlay wins: {A: {x: 1, y: 2}} with {A: {y: 3}} gives {A: {x: 1, y: 3}}. Only dictionaries
// merge; an array is replaced whole, and no overlay can remove a key.
void deepMerge(mac::Value& base, const mac::Value& overlay) {
    if (!base.isDictionary() || !overlay.isDictionary()) {
        base = overlay;
        return;
    }
    for (const auto& [key, value] : overlay.dictionaryValue()) {
        mac::Value& slot = base.mutableDictionary()[key];
        if (slot.isDictionary() && value.isDictionary())
            deepMerge(slot, value);
        else
            slot = value;
    }
}

} // namespace simrouter
