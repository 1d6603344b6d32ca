/*
 * Expands the shared table into one list, built on the first call only.
 */
#include "setup/worker/WorkerNotifications.h"

const std::vector<std::string>& WorkerNotificationNames() {
    static const std::vector<std::string> names = {
#define WORKER_NOTIFICATION(constant, name) name,
#include "setup/worker/WorkerNotifications.def"
    };
    return names;
}
