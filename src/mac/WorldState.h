#pragma once
// The simulated world's changing state (joined network, adapter addresses, saved Wi-Fi profiles,
// join mode, launchd jobs, router identity...) as named property-list documents under the root's
// state folder. The program, the helper, the Wi-Fi tool and the simulators share them; each
// update is a read-modify-write under an exclusive lock across processes, written atomically.
//
// The world tool seeds one document per top-level section of the world file other than "Host"
// and "Bundles" (a "WiFi" section becomes the "WiFi" document, and so on).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "mac/Value.h"

namespace mac {

class WorldState {
public:
    // The document, or null when it does not exist.
    static Value read(const std::string& name);
    // Runs fn on the current document (null when absent) under the lock and saves the result.
    // Returns the saved document.
    static Value update(const std::string& name, const std::function<void(Value&)>& fn);
    static void write(const std::string& name, const Value& document);
    // Rises by one with every change of the named document; readers poll it to notice changes
    // made by other processes.
    static std::uint64_t generation(const std::string& name);
    static std::filesystem::path file(const std::string& name);
};

} // namespace mac
