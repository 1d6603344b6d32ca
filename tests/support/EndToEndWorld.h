#pragma once
// The world of the end-to-end set-up runs: the worker's world (a Mac with Ethernet and Wi-Fi, the
// helper and its stand-in tools, virtual time) with the application's real steps, the maker's services
// answering the Internet check, the set-up key's media beside the running application (the Windows
// program and the documentation) and the user's unzip. A scenario's router is started from a router
// scenario; the page answers come from the scenario's answers file (scenarios/<name>.answers, see
// support/SetupAnswerScript.h). After the run one summary line is printed: the scenario, its outcome,
// the virtual time it took, the router calls it made and the real time.

#include "setup/worker/WorkerWorld.h"
#include "support/SetupAnswerScript.h"

#include "MakerSim.h"
#include "mac/Journal.h"
#include "services/HSMetrics.h"
#include "setup/worker/WorkerSetupSteps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace endtoend {

using namespace workertest;

inline constexpr const char* kInstalledBundle = "/Applications/Tarvolk Rurarud.app";
inline constexpr const char* kCacheFolder = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache";
inline constexpr const char* kInstalledSettings =
    "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Settings/Settings.xml";
inline constexpr const char* kInstalledWindowsProgram =
    "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Rurarud.exe";
inline constexpr const char* kInstalledDocumentation =
    "/Library/Documentation/Applications/Tarvolk Rurarud/Legal/licence.txt";
// The factory-fresh router of the scenarios (kRouterSerial, kRouterModel, kFactorySSID) and the set-up disc
// (kMedia) are the worker tests' own.

enum class Link { WiFi, Cable };

// What a run ended with, as the summary line and the checks name it.
struct RunOutcome {
    std::string text;                 // "set up", "failed 2026", "cancelled", "back", "quit", ...
    VazavevAduroroErrorCode code = 0; // the run's last error, 0 without one
    std::uint64_t virtualMs = 0;
    std::size_t routerCalls = 0;
    double realSeconds = 0;
};

class EndToEndWorld : public WorkerWorld {
protected:
    mac::Value world() override;
    void SetUp() override;
    void TearDown() override;

    // The router at 192.168.0.1 from a router scenario (with overrides), reached over Wi-Fi or only
    // by a cable (the Mac's Wi-Fi service removed); the set-up key's settings as given (attributes of
    // the Settings element, "" for blank settings). Over the cable, the cable is plugged in unless
    // told not to be (plugCable() then does).
    simrouter::RouterSim& useRouter(const std::string& scenario, Link link, const mac::Value& overrides = {},
                                    const std::string& keyAttributes = {}, bool plugged = true);

    // Starts a router at 192.168.0.1 that answers only a Mac attached to its LAN (over its Wi-Fi or
    // its cable), as in a whole world. The scenario's router is named after the cable; another one
    // (a neighbour in range) takes its own name and is kept in extraRouters_.
    simrouter::RouterSim& startAttachedRouter(const std::string& scenario, const mac::Value& overrides,
                                              const std::string& name);

    // The world as a case finds it, for a second run in the same case: the root put back, no router, the
    // maker's services and the set-up media afresh.
    void startAgain();

    // Plays the scenario's answers file in a whole run and prints its summary line.
    const RunOutcome& play(const std::string& scenario);
    // The same with the answers given here (a scenario's variant of its file).
    const RunOutcome& play(const std::string& scenario, const testsupport::AnswerScript& script);
    static std::filesystem::path scenarioFile(const std::string& scenario);
    // The DSL answer as the provider page gives it: with the picked provider's line settings and type from the
    // bundle's database of the picked region (an answers file names the provider only). The names the region
    // offers are added to offered when given.
    static void fillProviderLine(testsupport::PageAnswer& answer, std::vector<std::string>* offered = nullptr);

public:
    static std::filesystem::path scenarioFileFolder();

protected:
    // ---- what the run did

    // The notifications other than the progress bar's, in order.
    std::vector<std::string> milestones() const;
    // The questions asked, in order.
    std::vector<std::string> questions() const;
    // Each name appears among the notifications, in this order (others may come between).
    void expectInOrder(const std::vector<std::string>& names) const;
    // The router's write methods in order, and the passwords (digests) a method was called with.
    std::vector<std::string> routerWrites(const std::string& address = enginetest::kWirelessRouter);
    std::vector<std::string> passwordsSent(const std::string& method,
                                           const std::string& address = enginetest::kWirelessRouter);
    // How many of the router's journalled calls ended with the outcome ("OK", "Unauthorized", ...).
    std::size_t callsWithOutcome(const std::string& outcome, const std::string& address = enginetest::kWirelessRouter);
    // The methods of those calls, in order.
    std::vector<std::string> methodsWithOutcome(const std::string& outcome,
                                                const std::string& address = enginetest::kWirelessRouter);

    // The installation: the bundle, the Cache folder, the documentation; their modes.
    bool exists(const std::string& path) const;
    std::filesystem::perms mode(const std::string& path) const;
    std::string read(const std::string& path) const { return exists(path) ? root_->readFile(path) : std::string(); }
    void expectInstalled(const std::string& ssid);
    void expectNothingInstalled();
    // The network the set-up key names after the run (the generated one after a factory-fresh set-up).
    std::string generatedSSID() const;
    bool installedPreference() const;
    std::optional<std::string> metric(const std::string& key, int appId) const;

    // The Wi-Fi tool's view: the joined network's name ("" when none) and the saved profiles' names.
    std::string joinedSSID() const;
    std::vector<std::string> savedProfiles() const;

    // No password of the run in the log.
    void expectNoSecretsLogged(const std::vector<std::string>& secrets) const;

    std::unique_ptr<simmaker::MakerSim> maker_;

private:
    void startMakerAndMedia();

protected:
    std::vector<std::unique_ptr<simrouter::RouterSim>> extraRouters_;
    RunOutcome outcome_;
    Link link_ = Link::WiFi;
};

} // namespace endtoend
