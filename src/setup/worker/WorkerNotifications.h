#pragma once
// The names of the worker's notifications (one table, WorkerNotifications.def). Each is posted on the
// main loop through the default notification centre with the worker's address (const void*) as its
// object and no user information; the details are in the worker's thread dictionary.

#include <string>
#include <vector>

#define WORKER_NOTIFICATION(constant, name) inline constexpr const char* constant = name;
#include "setup/worker/WorkerNotifications.def"

// The 33 names in the table's order (what the pages register).
const std::vector<std::string>& WorkerNotificationNames();
