#pragma once
// Scenario files: property lists that lay down a router's state. A scenario may name a "Base"
// scenario whose state it overrides (dictionaries merge key by key, everything else replaces), so a
// case is a small file. See README.md for the keys.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "mac/Value.h"

namespace simrouter {

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder of the shipped scenarios: $RS_ROUTER_SCENARIOS, else the source folder's scenarios.
std::filesystem::path scenarioFolder();

// Reads a scenario by file name (looked up in folder, default scenarioFolder()) or path, resolving
// its "Base" chain. Throws ScenarioError when a file is missing, unreadable or bases on itself.
mac::Value loadScenario(const std::string& nameOrPath, const std::filesystem::path& folder = {});
// Resolves a scenario given as a dictionary (its "Base", if any, is looked up as above).
mac::Value resolveScenario(const mac::Value& scenario, const std::filesystem::path& folder = {});

// Dictionaries merge recursively; any other value in overlay replaces the one in base.
void deepMerge(mac::Value& base, const mac::Value& overlay);

} // namespace simrouter
