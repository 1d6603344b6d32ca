#pragma once
// Opens the router's administration page from a background thread: the router is first asked to let this
// Mac in without a password prompt, then the page opens in the default browser. Started like every
// background thread, with the owner's completion callback.

#include "services/BackgroundThread.h"

#include <optional>
#include <string>

class LaunchHotspotAdminPageThread : public BackgroundThread {
public:
    LaunchHotspotAdminPageThread(std::optional<std::string> adminPassword, std::optional<std::string> routerAddress);
    ~LaunchHotspotAdminPageThread() override;

protected:
    void run() override;

private:
    std::optional<std::string> adminPassword_;
    std::optional<std::string> IPAddress_;
};
