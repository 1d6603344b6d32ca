/*
 * Builds the simulated world of a whole set-up run, plays scripted answers through the worker and
 * judges the result from outside. SetUp() adds the maker's services and the media to the base
 * world; a case then calls useRouter() for a router and the key's settings, and play(), which runs
 * the harness and fills outcome_. The checks read the harness's notifications, the routers'
 * journals and the files under root_, so those on a first run belong before startAgain(), which
 * drops the routers and puts the root back.
 */
#include "support/EndToEndWorld.h"

#include "engine/DslIspDatabase.h"
#include "mac/Clock.h"
#include "platform/setup/HSSettings.h"
#include "setup/worker/DslRegionLists.h"
#include "support/TempRoot.h"
#include "text/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace endtoend {

namespace fs = std::filesystem;

namespace {

// Each part is cut off, not rounded: 83456 ms gives 1 minute, 83 % 60 = 23 seconds and 834 % 10 =
// 4 tenths, so "1:23.4".
std::string Clocked(std::uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%01llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms / 100 % 10));
    return text;
}

} // namespace

mac::Value EndToEndWorld::world() {
    mac::Value w = WorkerWorld::world();
    // No cable in the Ethernet port: the Mac's only way to a router is the one the scenario gives.
    mac::Value network = w["Network"];
    // The change is made on the innermost value and then set back level by level: the port into
    // Services, Services into Network, Network into the world.
    mac::Value services = network["Services"];
    mac::Value ethernet = services[nettest::kEth];
    ethernet.erase("State");
    services.set(nettest::kEth, ethernet);
    network.set("Services", services);
    w.set("Network", network);
    mac::Value tools = w["Tools"];
    tools.set("/usr/bin/unzip", "sim/helper/sim-unzip");
    w.set("Tools", tools);
    return w;
}

void EndToEndWorld::SetUp() {
    WorkerWorld::SetUp();
    // A fatal assertion in the base SetUp() returns only from that function, so the failure has to
    // be noticed here, before root_ and worker_ are used.
    if (HasFatalFailure())
        return;
    startMakerAndMedia();
    worker_->setSteps(std::make_shared<WorkerSetupSteps>());
}

void EndToEndWorld::startMakerAndMedia() {
    // When startAgain() calls this, the old simulator is destroyed first; assigning over it would
    // build the new one while the old one still exists.
    maker_.reset();
    simmaker::MakerOptions options;
    options.https = false;
    options.worldState = true;
    maker_ = std::make_unique<simmaker::MakerSim>(options);
    maker_->start();
    // The set-up key: the Windows program and the documentation beside the application.
    root_->writeFile(std::string(kMedia) + "/Setup.exe", "windows program");
    root_->writeFile(std::string(kMedia) + "/Legal/licence.txt", "licence");
    fs::create_directories(root_->host("/Applications"));
}

void EndToEndWorld::startAgain() {
    // The simulators go before the root is put back, so no router of the first run is left beside
    // the fresh files. The shared settings and preferences are reset last, once the new files are
    // there.
    routers_.clear();
    extraRouters_.clear();
    putRootBack();
    startMakerAndMedia();
    mac::Journal::clear();
    HSSettings::resetSharedSettings();
    HSStoredPreferences::resetSharedPreferences();
}

// The neighbours and the maker end before the base class takes down the world they were started
// in.
void EndToEndWorld::TearDown() {
    extraRouters_.clear();
    maker_.reset();
    WorkerWorld::TearDown();
}

simrouter::RouterSim& EndToEndWorld::useRouter(const std::string& scenario, Link link, const mac::Value& overrides,
                                               const std::string& keyAttributes, bool plugged) {
    link_ = link;
    // An earlier router at this address is destroyed before the new one starts there, so a case
    // may call useRouter() again.
    routers_.erase(enginetest::kWirelessRouter);
    if (link == Link::Cable)
        removeService(nettest::kWiFi);
    // The cabled router's name is passed for a Wi-Fi link too, because that name is what files the
    // router under its address in routers_.
    simrouter::RouterSim& router = startAttachedRouter(scenario, overrides, kCabledRouterName);
    if (link == Link::Cable && plugged)
        plugCable();
    // The attributes are pasted in as they are, so the caller quotes and escapes them: a="1" gives
    // <Settings a="1"></Settings>, and an empty string leaves the element bare.
    root_->writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings" +
                         (keyAttributes.empty() ? std::string() : " " + keyAttributes) + "></Settings>\n");
    // The reset follows the write, so that settings loaded before it do not stand in for the new
    // file.
    HSSettings::resetSharedSettings();
    HSStoredPreferences::resetSharedPreferences();
    return router;
}

simrouter::RouterSim& EndToEndWorld::startAttachedRouter(const std::string& scenario, const mac::Value& overrides,
                                                         const std::string& name) {
    simrouter::RouterOptions options;
    options.address = enginetest::kWirelessRouter;
    options.name = name;
    options.state = simrouter::loadScenario(scenario);
    // The scenario comes first, then the quick reboots, then the case's overrides, so a case can
    // still change the reboot timing. An overrides value that is not a dictionary is passed over.
    simrouter::deepMerge(options.state, enginetest::quickReboots());
    if (overrides.isDictionary())
        simrouter::deepMerge(options.state, overrides);
    options.worldState = true;
    options.platformJournal = true;
    options.requireAttachment = true;
    auto router = std::make_unique<simrouter::RouterSim>(std::move(options));
    router->start();
    // The scenario's router takes the one place for the address and replaces what was there, while
    // neighbours pile up in extraRouters_. The simulators live on the heap, so a returned
    // reference survives growth of the vector and ends when its router is dropped.
    if (name == kCabledRouterName)
        return *(routers_[enginetest::kWirelessRouter] = std::move(router));
    return *(extraRouters_.emplace_back(std::move(router)));
}

fs::path EndToEndWorld::scenarioFileFolder() {
    return testsupport::TempRoot::sourceDir() / "tests" / "setup" / "endtoend" / "scenarios";
}

fs::path EndToEndWorld::scenarioFile(const std::string& scenario) {
    return scenarioFileFolder() / (scenario + ".answers");
}

void EndToEndWorld::fillProviderLine(testsupport::PageAnswer& answer, std::vector<std::string>* offered) {
    // The lambda runs during the play, long after this call, so offered has to outlive the run.
    // The answer's earlier apply is captured by value and wrapped, not lost.
    answer.apply = [previous = answer.apply, offered](Worker& w) {
        const std::vector<DslIspSettings>* isps = getIspsFromSelectedRegion(w);
        // A failed assertion leaves the lambda at once, so the earlier apply does not run either.
        ASSERT_NE(isps, nullptr) << "the picked region is in the database";
        const std::string picked = w.stringThreadValueForKey(WorkerKey::kIspSelected);
        for (const DslIspSettings& isp : *isps) {
            const std::string name = text::wideToUtf8(isp.name);
            // Names are collected before the comparison, so offered receives the whole region and
            // not just the pick. With providers A and B and B picked, it gains both names, but
            // only B's line settings reach the worker.
            if (offered)
                offered->push_back(name);
            if (name != picked)
                continue;
            w.setDSLSettingsVpi(mac::Value(static_cast<long long>(isp.vpi)),
                                mac::Value(static_cast<long long>(isp.vci)),
                                mac::Value(static_cast<long long>(isp.multiplexing)));
            w.setDSLSettingsType(mac::Value(static_cast<long long>(isp.internetType)));
        }
        // The earlier apply comes last, so a script can still overwrite the line settings from the
        // database.
        if (previous)
            previous(w);
    };
}

const RunOutcome& EndToEndWorld::play(const std::string& scenario) {
    return play(scenario, testsupport::LoadAnswerScript(scenarioFile(scenario)));
}

// The returned reference is to outcome_, which the next play() overwrites; copy it to compare two
// runs.
const RunOutcome& EndToEndWorld::play(const std::string& scenario, const testsupport::AnswerScript& script) {
    mac::Journal::clear();
    script.applyTo(*harness_);
    const std::uint64_t virtualStart = mac::Clock::monotonicMs();
    const auto realStart = std::chrono::steady_clock::now();
    const bool ended = harness_->run();
    outcome_ = {};
    outcome_.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    outcome_.virtualMs = mac::Clock::monotonicMs() - virtualStart;
    // The whole journals are counted and nothing is subtracted for calls made before this run.
    // Neighbours count as well.
    for (const auto& [address, router] : routers_)
        outcome_.routerCalls += router->journal().size();
    for (const auto& router : extraRouters_)
        outcome_.routerCalls += router->journal().size();
    if (worker_->lastError())
        outcome_.code = worker_->lastError()->code();

    // The thread's flags are gone with its dictionary: the notifications and the script tell.
    const auto has = [&](const char* name) { return harness_->count(name) != 0; };
    // This tells only that the script holds a quit, not that it was reached, so the notifications
    // are asked first below.
    bool quits = false;
    for (const auto& answer : script.answers)
        quits = quits || answer.action == testsupport::PageAction::Quit;
    for (const auto& press : script.presses)
        quits = quits || press.action == testsupport::PageAction::Quit;
    // The first match wins. A back or cancel is told apart by the failure notification: with it
    // and a failed restore the text is "cancelled, restore failed", without it and with a good
    // restore "back, restored".
    if (!ended)
        outcome_.text = "never ended";
    else if (has(kHSCThreadFinishedSuccessfully))
        outcome_.text = "set up";
    else if (has(kHSCBackCancelSucceeded) || has(kHSCBackCancelFailed))
        // Back ends without the finishing notification.
        outcome_.text = std::string(has(kHSCThreadFinishedWithFailure) ? "cancelled" : "back") +
                        (has(kHSCBackCancelFailed) ? ", restore failed" : ", restored");
    else if (quits)
        outcome_.text = "quit";
    else
        outcome_.text = "failed";
    // The code follows whichever text was chosen: "failed" with code 2026 becomes "failed 2026",
    // and 0 adds nothing.
    if (outcome_.code != 0)
        outcome_.text += " " + std::to_string(outcome_.code);

    std::cout << "[ scenario ] " << scenario << ": " << outcome_.text << "; " << Clocked(outcome_.virtualMs)
              << " virtual; " << outcome_.routerCalls << " router calls; " << std::fixed;
    std::cout.precision(1);
    std::cout << outcome_.realSeconds << " s real" << std::endl;

    // These checks do not stop the case, so the caller gets the outcome even when a question was
    // unexpected or an answer stayed unused.
    EXPECT_TRUE(ended) << scenario << " did not end";
    EXPECT_TRUE(harness_->unexpectedQuestions().empty())
        << scenario << " asked " << testing::PrintToString(harness_->unexpectedQuestions());
    EXPECT_EQ(harness_->unusedAnswers(), 0u) << scenario << " left answers unused";
    return outcome_;
}

std::vector<std::string> EndToEndWorld::milestones() const {
    std::vector<std::string> out;
    for (const auto& name : harness_->names())
        if (name != kHSCProgressBar && name != kHSCProgressBarStop)
            out.push_back(name);
    return out;
}

std::vector<std::string> EndToEndWorld::questions() const {
    std::vector<std::string> out;
    for (const auto& name : harness_->names())
        if (testsupport::IsWorkerQuestion(name))
            out.push_back(name);
    return out;
}

// The search moves only forward. If A, B, A, C were seen, then A, A, C passes, whereas C, B fails
// because no B comes after C.
void EndToEndWorld::expectInOrder(const std::vector<std::string>& names) const {
    const std::vector<std::string> seen = milestones();
    auto at = seen.begin();
    for (const auto& name : names) {
        at = std::find(at, seen.end(), name);
        if (at == seen.end()) {
            ADD_FAILURE() << name << " missing or out of order in " << testing::PrintToString(seen);
            return;
        }
        // Stepping past the match makes a name listed twice need two notifications.
        ++at;
    }
}

std::vector<std::string> EndToEndWorld::routerWrites(const std::string& address) {
    std::vector<std::string> out;
    // rfind from position 0 is a prefix test: SetX counts, GetSetX does not. The two other names
    // change the router without that prefix.
    for (const auto& method : methods(address))
        if (method.rfind("Set", 0) == 0 || method == "RestoreFactoryDefaults" || method == "Reboot")
            out.push_back(method);
    return out;
}

std::vector<std::string> EndToEndWorld::passwordsSent(const std::string& method, const std::string& address) {
    std::vector<std::string> out;
    // Each call gives one entry, so a repeated password shows up as often as it was sent.
    for (const auto& call : calls(address, method))
        out.push_back(call["Password"].asString());
    return out;
}

std::size_t EndToEndWorld::callsWithOutcome(const std::string& outcome, const std::string& address) {
    std::size_t n = 0;
    for (const auto& entry : router(address).journal())
        if (entry["Outcome"].asString() == outcome)
            ++n;
    return n;
}

std::vector<std::string> EndToEndWorld::methodsWithOutcome(const std::string& outcome, const std::string& address) {
    std::vector<std::string> out;
    for (const auto& entry : router(address).journal())
        if (entry["Outcome"].asString() == outcome)
            out.push_back(entry["Method"].asString());
    return out;
}

bool EndToEndWorld::exists(const std::string& path) const {
    return fs::exists(root_->host(path));
}

fs::perms EndToEndWorld::mode(const std::string& path) const {
    // The mask also keeps the set-user-ID, set-group-ID and sticky bits, so a mode of 02755 does
    // not pass as 0755.
    return fs::status(root_->host(path)).permissions() & fs::perms::mask;
}

void EndToEndWorld::expectInstalled(const std::string& ssid) {
    // This one is fatal: without the bundle the remaining checks would only repeat the same
    // failure.
    ASSERT_TRUE(exists(std::string(kInstalledBundle) + "/Contents/Info.plist"));
    EXPECT_EQ(mode(kInstalledBundle), fs::perms(0755));
    EXPECT_EQ(read(kInstalledWindowsProgram), "windows program");
    EXPECT_EQ(mode(kInstalledWindowsProgram), fs::perms(0755));
    EXPECT_EQ(read(kInstalledDocumentation), "licence");
    const std::string settings = read(kInstalledSettings);
    // The quotes make this match a whole value: "Net1" is not found in "Net10".
    EXPECT_NE(settings.find("\"" + ssid + "\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"Tool\""), std::string::npos) << settings;
    EXPECT_EQ(mode(kInstalledSettings), fs::perms(0600));
    EXPECT_TRUE(installedPreference());
    EXPECT_TRUE(metric("mx3", HSMetrics::kLantrove).has_value());
}

void EndToEndWorld::expectNothingInstalled() {
    EXPECT_FALSE(exists(kInstalledBundle));
    EXPECT_FALSE(exists(kCacheFolder));
    EXPECT_FALSE(installedPreference());
}

std::string EndToEndWorld::generatedSSID() const {
    // This reads the key's file itself and not the shared settings. A missing file and a missing
    // network name both give an empty string.
    auto settings = HSSettings::settingsFromFile(HSSettings::settingsFilePathForSiblingSettings());
    return settings ? settings->wirelessSSID().value_or("") : std::string();
}

bool EndToEndWorld::installedPreference() const {
    // The reset makes the next line load the preferences again, so the answer reflects the state
    // after the run.
    HSStoredPreferences::resetSharedPreferences();
    return HSStoredPreferences::storedPreferences()->isInstalled();
}

std::optional<std::string> EndToEndWorld::metric(const std::string& key, int appId) const {
    mac::Value value;
    // An absent metric gives nullopt, which keeps it apart from one that is stored but empty.
    if (!HSMetrics::getStringValueForKey(key, appId, &value))
        return std::nullopt;
    return value.asString();
}

std::string EndToEndWorld::joinedSSID() const {
    return wifiState("Current")["SSID"].asString();
}

std::vector<std::string> EndToEndWorld::savedProfiles() const {
    std::vector<std::string> out;
    // The local keeps the value alive for the whole loop, which matters if arrayValue() returns a
    // reference into it.
    const mac::Value profiles = wifiState("Profiles");
    for (const auto& profile : profiles.arrayValue())
        out.push_back(profile["SSID"].asString());
    return out;
}

void EndToEndWorld::expectNoSecretsLogged(const std::vector<std::string>& secrets) const {
    const std::string log = logText();
    // An empty string is found at position 0 of any text, so an empty secret would fail the check
    // for every log.
    for (const auto& secret : secrets)
        if (!secret.empty()) {
            // On a failure this prints the position of the match and not the secret.
            EXPECT_EQ(log.find(secret), std::string::npos) << "the log shows a password";
        }
}

} // namespace endtoend
