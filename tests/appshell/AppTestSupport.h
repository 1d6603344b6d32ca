#pragma once
// Shared pieces of the application shell's tests: a fresh platform root laid out from a world (the
// small world, changed by the test), with the main loop in virtual time and the application log open,
// and the shared loader and preferences forgotten so each test starts from its own world.

#include "appshell/HSResourceLoader.h"
#include "mac/Clock.h"
#include "mac/Host.h"
#include "mac/MainLoop.h"
#include "services/HSStoredPreferences.h"
#include "support/AppLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace apptest {

// The licence agreement's identity in the tests' bundle.
inline constexpr const char* kLicenceHash = "tarvolk-rurarud-licence-1";

inline std::filesystem::path resourcesFolder() {
    return testsupport::TempRoot::sourceDir() / "resources";
}

// The world with its set-up bundle carrying the shipped resources and the licence agreement's identity.
inline mac::Value withShippedResources(mac::Value world) {
    const mac::Value host = world["Host"];
    mac::Value bundles = mac::Value::array({});
    for (mac::Value bundle : world["Bundles"].arrayValue()) {
        if (bundle["Path"].asString() == host["MainBundle"].asString()) {
            bundle.set("Resources", mac::Value("resources"));
            // The build's pictures and each language's markup, as the shipped bundle has them.
            bundle.set("BuiltResources", mac::Value::dictionary({{".", mac::Value("resources/pictures")},
                                                                 {"lcid", mac::Value("resources/lcid")}}));
            mac::Value info = bundle["Info"];
            info.set("HSEulaHash", mac::Value(std::string(kLicenceHash)));
            bundle.set("Info", info);
        }
        bundles.append(bundle);
    }
    world.set("Bundles", bundles);
    return world;
}

// The small world whose set-up bundle carries the shipped resources, with the host's facts changed by
// edit.
inline mac::Value worldWith(const std::function<void(mac::Value& host)>& edit = {}) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value host = world["Host"];
    if (edit)
        edit(host);
    world.set("Host", host);
    return withShippedResources(world);
}

class AppTest : public ::testing::Test {
protected:
    explicit AppTest(const mac::Value& world = worldWith()) : root_(world) {
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
        HSStoredPreferences::resetSharedPreferences();
        HSResourceLoader::resetSharedLoader();
    }
    ~AppTest() override {
        HSResourceLoader::resetSharedLoader();
        HSStoredPreferences::resetSharedPreferences();
        mac::MainLoop::main().reset();
    }

    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    testsupport::TempRoot root_;
    testsupport::AppLog log_;
};

} // namespace apptest
