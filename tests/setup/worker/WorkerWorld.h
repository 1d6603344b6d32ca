#pragma once
// The world of the worker's tests: the engine's Mac (Wi-Fi router 192.168.0.1 started fresh from the
// factory) in virtual time, the disk utility's stand-in installed, a worker with stub steps and the
// headless page harness around it.

#include "engine/EngineWorld.h"
#include "support/FixtureResourceLoader.h"
#include "support/HelperFixture.h"
#include "support/SetupPageHarness.h"

#include "engine/EngineSettings.h"
#include "hnap/object/ZekDevice.h"
#include "mac/Journal.h"
#include "mac/RemovableMedia.h"
#include "mac/WorldState.h"
#include "platform/setup/HSSettings.h"
#include "services/HSStoredPreferences.h"
#include "setup/worker/MountedDriveInfo.h"
#include "setup/worker/NotificationReceiver.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "world/Lan.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace workertest {

using testsupport::PageAction;
using testsupport::PageAnswer;
using testsupport::ProgressRange;
using Worker = VazavevAduroroThreadObject;

// The name of the router a cable leads to.
inline constexpr const char* kCabledRouterName = "home";
// The factory-fresh router's serial number, model and network name, and the set-up disc's volume.
inline constexpr const char* kRouterSerial = "TVK10A1234AB12C";
inline constexpr const char* kRouterModel = "Rq230";
inline constexpr const char* kFactorySSID = "TarvolkAB12C";
inline constexpr const char* kMedia = "/Volumes/Tarvolk";
// How many commands with the selector the helper was sent (the journal's "HelperCommand" entries).
inline std::size_t helperCalls(const std::string& selector) {
    std::size_t n = 0;
    for (const auto& e : mac::Journal::entries("HelperCommand"))
        if (e["Selector"].asString() == selector)
            ++n;
    return n;
}

// Steps that record their calls and answer what the test says. Discovery finds the Wi-Fi router and
// takes the factory administrator password, so that the worker's own readiness wait reaches it.
class StubSteps : public SetupSteps {
public:
    using Action = std::function<VazavevAduroroErrorCode(Worker&)>;

    // The step answers this code (0 unless set).
    void fail(const std::string& step, VazavevAduroroErrorCode code) { results_[step] = code; }
    // The step runs this instead.
    void on(const std::string& step, Action action) { actions_[step] = std::move(action); }
    void setRestoreResult(VazavevAduroroErrorCode code) { restoreResult_ = code; }

    std::vector<std::string> called() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return called_;
    }
    std::vector<bool> restores() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return restores_;
    }

    VazavevAduroroErrorCode prepAdapter(Worker& w) override { return run("prepAdapter", w); }
    VazavevAduroroErrorCode discoverHotspotAndDidezez(Worker& w) override {
        SetHotspotIPAddress(w.shared(), enginetest::kWirelessRouterAddress);
        w.setHotspotCurrentAdminPassword(kFactoryAdminPasswordSettingW);
        return run("discover", w);
    }
    VazavevAduroroErrorCode determineCurrentHotspotAdminPasswordAllowUserRetry(Worker& w) override {
        return run("password", w);
    }
    VazavevAduroroErrorCode determineHotspotSerialNumberAndConfirmMatch(Worker& w) override { return run("serial", w); }
    VazavevAduroroErrorCode determineHotspotModelNameAndConfirmMatch(Worker& w) override { return run("model", w); }
    VazavevAduroroErrorCode reconcileHotspotSettings(Worker& w) override { return run("reconcile", w); }
    VazavevAduroroErrorCode configureHotspotWANDidezezion(Worker& w) override { return run("wan", w); }
    VazavevAduroroErrorCode configureHotspotSettingsIfNecessary(Worker& w) override {
        return run("configureIfNecessary", w);
    }
    VazavevAduroroErrorCode generateHotspotSettingsIfNecessary(Worker& w) override { return run("generate", w); }
    VazavevAduroroErrorCode configureHotspotSettings(Worker& w) override { return run("configure", w); }
    void performFinalSetupInternetCheck(Worker& w) override { run("internetCheck", w); }
    VazavevAduroroErrorCode install(Worker& w) override { return run("install", w); }
    VazavevAduroroErrorCode ensureSavedProfile(Worker& w) override { return run("savedProfile", w); }
    VazavevAduroroErrorCode cancelSetupWaitForDidezezion(Worker&, bool goingBack) override {
        std::lock_guard<std::mutex> lock(mutex_);
        restores_.push_back(goingBack);
        return restoreResult_;
    }
    VazavevAduroroErrorCode reconnectToHotspotAfterReboot(Worker& w) override { return run("reconnect", w); }
    VazavevAduroroErrorCode reconnectWirelesslyToHotspot(Worker& w, const std::optional<std::string>&,
                                                         const std::optional<std::string>&) override {
        return run("reconnectWirelessly", w);
    }
    void buildDslRegionList(Worker& w) override { run("dslRegions", w); }

private:
    VazavevAduroroErrorCode run(const std::string& step, Worker& w) {
        Action action;
        VazavevAduroroErrorCode code = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            called_.push_back(step);
            if (auto it = actions_.find(step); it != actions_.end())
                action = it->second;
            if (auto it = results_.find(step); it != results_.end())
                code = it->second;
        }
        return action ? action(w) : code;
    }

    mutable std::mutex mutex_;
    std::vector<std::string> called_;
    std::vector<bool> restores_;
    std::map<std::string, VazavevAduroroErrorCode> results_;
    std::map<std::string, Action> actions_;
    VazavevAduroroErrorCode restoreResult_ = 0;
};

// A step that asks a question and gives up with "cancelled" when the user did not answer.
inline StubSteps::Action asking(const char* question, VazavevAduroroErrorCode answered = 0) {
    return [question, answered](Worker& w) {
        return w.ask(question) ? answered : VazavevAduroroErrorCode(kVAErrorCancelled);
    };
}

// The Mac's "Network" services as they are now: one removed (answered), or put back.
inline mac::Value removeService(const std::string& id) {
    mac::Value removed;
    mac::WorldState::update("Network", [&](mac::Value& network) {
        mac::Value services = network["Services"];
        removed = services[id];
        services.erase(id);
        network.set("Services", services);
        mac::Value order(mac::Array{});
        for (const auto& other : network["ServiceOrder"].arrayValue())
            if (other.asString() != id)
                order.append(other);
        network.set("ServiceOrder", order);
    });
    return removed;
}
inline void addService(const std::string& id, const mac::Value& service) {
    mac::WorldState::update("Network", [&](mac::Value& network) {
        mac::Value services = network["Services"];
        services.set(id, service);
        network.set("Services", services);
        mac::Value order = network["ServiceOrder"];
        order.append(id);
        network.set("ServiceOrder", order);
    });
}

// The LAN cable plugged into the router; the Mac takes a lease from it as it does on a link.
inline void plugCable() {
    sim::lan::setCable(nettest::kEth, kCabledRouterName);
    sim::lan::refreshWiredServices();
}

// A "WiFi" world document's member changed (the radio switched on by the user, the join mode).
inline void setWiFi(const std::string& key, const mac::Value& value) {
    mac::WorldState::update("WiFi", [&](mac::Value& wifi) { wifi.set(key, value); });
}
inline mac::Value wifiState(const std::string& key) {
    return mac::WorldState::read("WiFi")[key];
}
// The privileged helper answers these commands with a failure.
inline void refuseHelperCommands(const std::vector<std::string>& selectors) {
    mac::Value list(mac::Array{});
    for (const auto& selector : selectors)
        list.append(selector);
    mac::WorldState::update("HelperFaults", [&](mac::Value& faults) {
        if (!faults.isDictionary())
            faults = mac::Value(mac::Dictionary{});
        faults.set("Refuse", list);
    });
}

class WorkerWorld : public enginetest::EngineWorld {
protected:
    mac::Value world() override {
        mac::Value w = EngineWorld::world();
        mac::Value tools = w["Tools"].isDictionary() ? w["Tools"] : mac::Value(mac::Dictionary{});
        tools.set(MountedDriveInfo::kDiskUtilityPath, "sim/diskutil/sim-diskutil");
        w.set("Tools", tools);
        return w;
    }

    void SetUp() override {
        EngineWorld::SetUp();
        if (HasFatalFailure())
            return;
        HSSettings::resetSharedSettings();
        HSStoredPreferences::resetSharedPreferences();
        mac::RemovableMedia::reset();
        mac::SystemLog::setEchoToStderr(false);
        if (shared_)
            helper_ = &shared_->helper();
        else
            helper_ = (ownHelper_ = std::make_unique<simhelper::InstalledHelper>(*root_)).get();
        ASSERT_TRUE(SMJobBlessAppController::helperAppController()->isValid(true));
        startRouter(enginetest::kWirelessRouter, "factory-fresh.plist");
        steps_ = std::make_shared<StubSteps>();
        worker_ = std::make_shared<Worker>();
        worker_->setSteps(steps_);
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
    }

    void TearDown() override {
        harness_.reset();
        worker_.reset();
        // A shared helper keeps running for the next case; the client lets it go.
        if (shared_)
            simhelper::InstalledHelper::releaseController();
        else if (ownHelper_)
            ownHelper_->stop();
        helper_ = nullptr;
        ownHelper_.reset();
        HSSettings::resetSharedSettings();
        HSStoredPreferences::resetSharedPreferences();
        EngineWorld::TearDown();
    }

    // The cases share one root with the helper installed per world (put back before each case): none
    // of them blesses, versions, starts or stops the helper itself. RS_SHARED_HELPER=0 gives each case
    // its own root and install again.
    testsupport::TempRoot& takeRoot() override {
        if (simhelper::effectiveSharing(simhelper::HelperSharing::PerSuite) != simhelper::HelperSharing::PerSuite)
            return EngineWorld::takeRoot();
        shared_ = &simhelper::SharedHelper::forCase(world());
        return shared_->root();
    }
    void giveBackRoot() override {
        if (!shared_)
            EngineWorld::giveBackRoot();
        shared_ = nullptr;
    }

    // The shared root put back as a new case finds it, for a case that makes a second run in the same world
    // (a root of the case's own is kept as it is).
    void putRootBack() {
        if (shared_)
            root_ = &(shared_ = &simhelper::SharedHelper::forCase(world()))->root();
    }

    // A Mac with only its Ethernet service, without a cable or a lease: the router at 192.168.0.1 is
    // started again under the name a cable leads to.
    void makeWiredOnly() {
        removeService(nettest::kWiFi);
        mac::WorldState::update("Network", [&](mac::Value& network) {
            mac::Value services = network["Services"];
            mac::Value ethernet = services[nettest::kEth];
            ethernet.erase("State");
            services.set(nettest::kEth, ethernet);
            network.set("Services", services);
        });
        routers_.erase(enginetest::kWirelessRouter);
        startRouter(enginetest::kWirelessRouter, "factory-fresh.plist", {}, kCabledRouterName);
    }
    // On the worker thread: the router at 192.168.0.1 reboots (asked with the factory password), or
    // goes away for good.
    void rebootOrTakeAwayRouter(Worker& w, bool comesBack) {
        if (!comesBack) {
            routers_.erase(enginetest::kWirelessRouter);
            return;
        }
        w.setHotspotCurrentAdminPassword(kFactoryAdminPasswordSettingW);
        std::int32_t result = 0;
        auto device = NewEngineDevice(w.shared());
        EXPECT_EQ(device->Reboot(&result, 10), 0);
    }
    // The set-up key's settings beside the application.
    void writeSettings(const std::string& ssid, const std::string& wifiPassword, const std::string& adminPassword,
                       const std::string& model = {}) {
        HSSettings settings;
        if (!model.empty())
            settings.setModelName(model);
        if (!ssid.empty())
            settings.setWirelessSSID(ssid);
        if (!wifiPassword.empty())
            settings.setWirelessPassword(wifiPassword);
        if (!adminPassword.empty())
            settings.setAdminPassword(adminPassword);
        root_->writeFile(HSSettings::settingsFilePathForSiblingSettings(), settingsXml(settings));
        HSSettings::resetSharedSettings();
    }

    // The set-up key's settings file as saved, empty when there is none.
    std::string settingsText() const {
        std::ifstream in(root_->host(HSSettings::settingsFilePathForSiblingSettings()));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The set-up key's settings file as its values ("SSID;password;admin;serial;model;set up|new"; an absent
    // value is empty), "no file" without one.
    std::string keyValues() const {
        auto settings = HSSettings::settingsFromFile(HSSettings::settingsFilePathForSiblingSettings());
        if (!settings)
            return "no file";
        std::string out;
        for (const auto* value : {&settings->wirelessSSID(), &settings->wirelessPassword(), &settings->adminPassword(),
                                  &settings->serialNumber(), &settings->modelName()})
            out += value->value_or("") + ";";
        return out + (settings->isAlreadySetUp() ? "set up" : "new");
    }

    static std::string settingsXml(const HSSettings& settings) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings";
        auto attribute = [&](const char* name, const std::optional<std::string>& value) {
            if (value)
                xml += std::string(" ") + name + "=\"" + *value + "\"";
        };
        attribute("ModelName", settings.modelName());
        attribute("WirelessSSID", settings.wirelessSSID());
        attribute("WirelessPassword", settings.wirelessPassword());
        attribute("AdminPassword", settings.adminPassword());
        xml += "></Settings>\n";
        return xml;
    }

    std::shared_ptr<StubSteps> steps_;
    std::shared_ptr<Worker> worker_;
    std::unique_ptr<testsupport::SetupPageHarness> harness_;
    simhelper::InstalledHelper* helper_ = nullptr;

private:
    simhelper::SharedHelper* shared_ = nullptr;
    std::unique_ptr<simhelper::InstalledHelper> ownHelper_;
};

} // namespace workertest
