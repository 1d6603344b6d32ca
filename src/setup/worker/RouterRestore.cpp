/*
 * Turns a run's outcome for the router into the text kept with an error and back again; both
 * directions use the same three constants, so each name written is also recognised.
 */
#include "setup/worker/RouterRestore.h"

namespace {

constexpr const char* kUnchangedName = "unchanged";
constexpr const char* kRestoredName = "restored";
constexpr const char* kNotRestoredName = "not restored";

} // namespace

std::string routerRestoreName(RouterRestore restore) {
    switch (restore) {
    case RouterRestore::Unchanged:
        return kUnchangedName;
    case RouterRestore::Restored:
        return kRestoredName;
    case RouterRestore::NotRestored:
        return kNotRestoredName;
    // Unknown falls through to the empty string, which routerRestoreNamed reads as Unknown again.
    case RouterRestore::Unknown:
        break;
    }
    return {};
}

RouterRestore routerRestoreNamed(const std::string& name) {
    if (name == kUnchangedName)
        return RouterRestore::Unchanged;
    if (name == kRestoredName)
        return RouterRestore::Restored;
    if (name == kNotRestoredName)
        return RouterRestore::NotRestored;
    return RouterRestore::Unknown;
}
