#include "setup/worker/RouterRestore.h"

#include "setup/worker/VazavevAduroroThreadObject.h"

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

RouterRestore routerRestoreOf(const VazavevAduroroError* error, VazavevAduroroThreadObject* worker) {
    if (error)
        if (const RouterRestore recorded =
                routerRestoreNamed(error->userInfo()[VazavevAduroroError::kRouterKey].asString());
            recorded != RouterRestore::Unknown)
            return recorded;
    if (!worker)
        return RouterRestore::Unknown;
    if (const RouterRestore recorded = worker->routerRestore(); recorded != RouterRestore::Unknown)
        return recorded;
    // Still running: nothing puts the router back once the application quits.
    if (worker->threadRunning())
        return worker->doRestoreIfCancelled() ? RouterRestore::NotRestored : RouterRestore::Unchanged;
    return RouterRestore::Unknown;
}
