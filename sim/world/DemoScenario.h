#pragma once
// The demo's scenarios: one world (sim/worlds/default.plist) set up a little differently for each
// set-up run ./run shows. A scenario file (sim/worlds/scenarios/NAME.plist) holds
//   Description - one line for ./run --help
//   Router      - the router scenario file every router of the world starts from (sim/router/scenarios)
//   RouterOverrides - merged into every router's "Overrides" (e.g. an Internet line that connects at once)
//   World       - sections merged over the world's (dictionaries member by member, anything else
//                 replaced), e.g. a set-up key's Settings.xml in "Files"
//   LeaveOut    - names of programs every bundle of the world leaves out of its "Executables" (e.g. "Lantrove":
//                 a set-up key without the management tool)
// and NAME.answers beside it is the run's answers file (Setup --headless --answers).

#include "mac/Value.h"

#include <filesystem>
#include <string>

namespace sim {

// Reads a scenario file; throws std::runtime_error with the reason when it cannot be used.
mac::Value loadDemoScenario(const std::filesystem::path& file);
// The world with the scenario applied.
mac::Value applyDemoScenario(mac::Value world, const mac::Value& scenario);
// The world whose Mac prefers the language ("de"): first among the Host's "Languages", the others after it
// in their order. Throws std::runtime_error for a name that is not a language code.
mac::Value preferLanguage(mac::Value world, const std::string& language);

} // namespace sim
