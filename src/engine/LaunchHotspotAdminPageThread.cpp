/*
 * Keeps its own password and router address for as long as the thread object lives, so that run
 * can pass them to LaunchHotspotAdminPage without relying on the caller's strings.
 */
#include "engine/LaunchHotspotAdminPageThread.h"

#include "engine/HotSpotClient.h"

#include <algorithm>

LaunchHotspotAdminPageThread::LaunchHotspotAdminPageThread(std::optional<std::string> adminPassword,
                                                           std::optional<std::string> routerAddress)
    : adminPassword_(std::move(adminPassword)), IPAddress_(std::move(routerAddress)) {}

LaunchHotspotAdminPageThread::~LaunchHotspotAdminPageThread() {
    // The password leaves memory with the thread object.
    if (adminPassword_)
        std::fill(adminPassword_->begin(), adminPassword_->end(), '\0');
}

void LaunchHotspotAdminPageThread::run() {
    LaunchHotspotAdminPage(adminPassword_, IPAddress_);
}
