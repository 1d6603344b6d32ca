// The usage metrics against the simulated maker's metrics service, in virtual time: the URL's key
// order and encoding as the service receives them, the send protocol's bookkeeping in the store, the
// error counts, the send interval and the values computed from the simulated Mac.

#include "engine/SendStartMetricsBackgroundThread.h"
#include "engine/UsageMetrics.h"

#include "MakerSim.h"
#include "mac/Clock.h"
#include "mac/Host.h"
#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "platform/setup/Versioning.h"
#include "services/HSMetrics.h"
#include "services/HSStoredPreferences.h"
#include "support/AppLog.h"
#include "support/TempRoot.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using simmaker::Fault;
using simmaker::FaultKind;

// Tests how usage metrics are stored, turned into a URL, sent and, when a send fails, cached for
// later. MetricsWorld supplies a temporary Mac and the simulated maker's service, and
// UsageMetricsTest adds virtual time, a log and helpers that read both ends. A typical test sets
// metrics for an application id, sends a phase, then compares the request the service journalled
// with what is left in the store file. Faults injected into the service make sends fail. The last
// tests need no service and check values computed from the system version and architecture.
constexpr const char* kProductFolder = "/Library/Application Support/Tarvolk/Tarvolk Rurarud";
// Ends in a slash because the application's name follows directly, as in
// ".../fenro/fenrosetup?appid=...".
constexpr const char* kMetricsPrefix = "http://redir.tarvolk.lan/redir/metrics/fenro/";
// A limit in real time for the one test that waits for a thread. Virtual time would not bound that
// wait.
constexpr auto kEventLimit = std::chrono::seconds(60);

// A laid-out Mac (the small world, system 10.8.5, Intel, the Setup bundle) whose product folder exists,
// with the maker's services started on loopback, in virtual time from a fixed wall-clock moment.
class MetricsWorld {
public:
    // The host changes are laid over the "Host" section one key at a time, before the root is
    // built from the world, so the other host entries of the small world are kept.
    explicit MetricsWorld(const mac::Value& hostChanges = {}) {
        mac::Value world = testsupport::TempRoot::smallWorld();
        for (const auto& [key, value] : hostChanges.dictionaryValue())
            world.mutableDictionary()["Host"].set(key, value);
        world.set("Maker", mac::Value(mac::Dictionary{}));
        root_ = std::make_unique<testsupport::TempRoot>(world);
        // Host data and the cached bundle version are refreshed only once the new root is in
        // place. Values left from an earlier test's root would otherwise show up in this one.
        mac::Host::reload();
        ResetBundleVersionCache();
        std::filesystem::create_directories(root_->host(kProductFolder));
        simmaker::MakerOptions options = simmaker::MakerOptions::fromSection(world["Maker"]);
        options.worldState = true;
        options.https = false;
        maker_ = std::make_unique<simmaker::MakerSim>(options);
        maker_->start();
    }
    // Ends the service before the root it was started on. The members are released by hand because
    // the two refreshes must come after the root is gone, so that the next test does not see its
    // values.
    ~MetricsWorld() {
        maker_.reset();
        root_.reset();
        mac::Host::reload();
        ResetBundleVersionCache();
    }

    simmaker::MakerSim& maker() { return *maker_; }
    testsupport::TempRoot& root() const { return *root_; }

private:
    std::unique_ptr<testsupport::TempRoot> root_;
    std::unique_ptr<simmaker::MakerSim> maker_;
};

// The base fixture for tests that send or store metrics. Members are built in declaration order
// and destroyed in reverse, and the set-up relies on that.
class UsageMetricsTest : public ::testing::Test {
protected:
    UsageMetricsTest() {
        // 1700000000 is 2023-11-14 22:13:20 UTC. A fixed start gives the stored send dates a known
        // lower bound.
        mac::Clock::setVirtualWallStart(std::chrono::system_clock::from_time_t(1700000000));
        log_ = std::make_unique<testsupport::AppLog>();
    }

    // The application's dictionary in the store file; null when it has none.
    mac::Value stored(std::int32_t appId) const {
        auto file = mac::readPlistFile(world_.root().host(HSMetrics::metricsFilePath()));
        if (!file)
            return {};
        return (*file)[*HSMetrics::applicationName(appId)];
    }
    std::string storedText(std::int32_t appId, const std::string& key) const { return stored(appId)[key].asString(); }

    std::vector<mac::Value> metricsRequests() { return world_.maker().requests("Metrics"); }
    // The keys of a journalled request's query, in order.
    static std::vector<std::string> keysOf(const mac::Value& request) {
        std::vector<std::string> keys;
        for (const mac::Value& pair : request["Pairs"].arrayValue())
            keys.push_back(pair["Key"].asString());
        return keys;
    }
    // Returns the first match. The "(absent)" text keeps a key that was not sent apart from one
    // sent with an empty value.
    static std::string valueOf(const mac::Value& request, const std::string& key) {
        for (const mac::Value& pair : request["Pairs"].arrayValue())
            if (pair["Key"].asString() == key)
                return pair["Value"].asString();
        return "(absent)";
    }
    // Every metrics request is dropped without a reply until the faults are cleared.
    void dropSends() { world_.maker().addFault(Fault{.service = "Metrics", .call = 0, .kind = FaultKind::Drop}); }
    // Clears every fault, not just the one added by dropSends.
    void answerSends() { world_.maker().clearFaults(); }

    // Declared first so that the clock is already virtual while the world is built and its service
    // starts, and stays virtual until both are gone.
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    MetricsWorld world_;
    // A pointer, so that the log can be created in the constructor body, after the world exists
    // and the clock is set. As the last member it is also destroyed first.
    std::unique_ptr<testsupport::AppLog> log_;
};

TEST_F(UsageMetricsTest, StartSendCarriesTheStartKeysInOrderAndRecordsTheSend) {
    SetMetricString(kMetricsAppRouterSetup, kMetricKeyLcid, L"1033");
    SetMetricString(kMetricsAppRouterSetup, kMetricKeySoftwareLcid, L"1036");
    SetMetricString(kMetricsAppRouterSetup, kMetricKeyModelName, L"Tw373");
    // Metrics of the run list only stay out of the start send.
    SetMetricString(kMetricsAppRouterSetup, kMetricKeySerialNumber, L"SN-1");
    SetMetricInt(kMetricsAppRouterSetup, kMetricKeySetupTime, 120);

    EXPECT_TRUE(SendMetricsForPhase(kMetricsAppRouterSetup, kMetricsPhaseStart));

    const std::vector<mac::Value> requests = metricsRequests();
    ASSERT_EQ(requests.size(), 1u);
    const mac::Value& sent = requests[0];
    EXPECT_EQ(sent["HTTPMethod"].asString(), "GET");
    EXPECT_EQ(sent["Host"].asString(), "redir.tarvolk.lan");
    EXPECT_EQ(sent["Path"].asString(), "/redir/metrics/fenro/fenrosetup");
    // Comparing the whole list checks the order and also that nothing else was sent: "sn" and "st"
    // are stored above but missing here. Keys without a value, such as "netid", are left out as
    // well.
    EXPECT_EQ(keysOf(sent), (std::vector<std::string>{"appid", "phase", "bt", "cpuid", "lcid", "swlcid", "mn", "osv1",
                                                      "osv2", "osarch", "sv"}));
    EXPECT_EQ(valueOf(sent, "appid"), "fenrosetup");
    EXPECT_EQ(valueOf(sent, "phase"), "start");
    EXPECT_EQ(valueOf(sent, "bt"), "kqm");
    EXPECT_EQ(valueOf(sent, "lcid"), "1033");
    EXPECT_EQ(valueOf(sent, "swlcid"), "1036");
    EXPECT_EQ(valueOf(sent, "mn"), "Tw373");
    // The simulated system is 10.8.5: 10.8 gives the name and the third part, 5, becomes "osv2".
    EXPECT_EQ(valueOf(sent, "osv1"), "mountainlion");
    EXPECT_EQ(valueOf(sent, "osv2"), "5");
    EXPECT_EQ(valueOf(sent, "osarch"), "intel");
    EXPECT_EQ(valueOf(sent, "sv"), GetBundleVersionString());
    // Without this, the comparison above could pass on two empty strings.
    EXPECT_FALSE(GetBundleVersionString().empty());
    // One identifier for the computer, kept under the management tool's id.
    const std::string cpuid = storedText(kMetricsAppLantrove, "cpuid");
    EXPECT_EQ(cpuid.size(), 36u);
    EXPECT_EQ(valueOf(sent, "cpuid"), cpuid);
    EXPECT_TRUE(log_->contains("SendMetricsHttp: Sending metrics " + std::string(kMetricsPrefix) +
                               "fenrosetup?appid=fenrosetup&phase=start&bt=kqm&cpuid="));

    EXPECT_EQ(storedText(kMetricsAppRouterSetup, "MetricsNeedToBeSent"), "false");
    EXPECT_EQ(storedText(kMetricsAppRouterSetup, "phase"), "start");
    EXPECT_EQ(storedText(kMetricsAppRouterSetup, "sms"), "true");
    auto lastSent = ParseStoredPreferenceDateText(storedText(kMetricsAppRouterSetup, "MetricsLastSent"));
    ASSERT_TRUE(lastSent);
    // The recorded date must lie between the fixed start of the virtual clock and its present
    // time.
    EXPECT_GE(lastSent->toUnix(), 1700000000.0);
    EXPECT_LE(lastSent->toUnix(), std::chrono::duration<double>(mac::Clock::wallNow().time_since_epoch()).count());
    EXPECT_EQ(storedText(kMetricsAppRouterSetup, "sn"), "SN-1");
    // Numbers are stored as numbers, so this compares with a numeric value and not with the text
    // "120".
    EXPECT_EQ(stored(kMetricsAppRouterSetup)["st"], mac::Value(120));
    EXPECT_TRUE(stored(kMetricsAppRouterSetup)["MetricsCached"].isNull());

    // A second send reuses the identifier.
    EXPECT_TRUE(SendMetricsForPhase(kMetricsAppRouterSetup, kMetricsPhaseStart));
    EXPECT_EQ(valueOf(metricsRequests().back(), "cpuid"), cpuid);
}

TEST_F(UsageMetricsTest, FailedStartSendRecordsTheFailureAndCachesNothing) {
    dropSends();
    EXPECT_FALSE(SendMetricsForPhase(kMetricsAppRouterSetup, kMetricsPhaseStart));
    answerSends();
    // A failed start send is recorded in "sms" but sets no send date. Unlike a failed complete
    // send, it leaves no URL to deliver later.
    EXPECT_EQ(storedText(kMetricsAppRouterSetup, "sms"), "false");
    EXPECT_EQ(storedText(kMetricsAppRouterSetup, "MetricsNeedToBeSent"), "false");
    EXPECT_TRUE(stored(kMetricsAppRouterSetup)["MetricsLastSent"].isNull());
    EXPECT_TRUE(stored(kMetricsAppRouterSetup)["MetricsCached"].isNull());
    // No retry within the send, and nothing pending afterwards.
    EXPECT_EQ(metricsRequests().size(), 1u);
    // The faults are already cleared, so a send that was still pending would reach the service and
    // raise the count to 2.
    EXPECT_FALSE(SendPendingMetrics(kMetricsAppRouterSetup));
    EXPECT_EQ(metricsRequests().size(), 1u);
}

TEST_F(UsageMetricsTest, NothingPendingSendsNothing) {
    SetMetricString(kMetricsAppRouterSetup, kMetricKeyModelName, L"Tw373");
    // Storing a metric does not by itself make a send pending.
    EXPECT_FALSE(SendPendingMetrics(kMetricsAppRouterSetup));
    SetMetricsNeedToBeSent(kMetricsAppRouterSetup, false);
    EXPECT_FALSE(SendPendingMetrics(kMetricsAppRouterSetup));
    // The flag is matched exactly: "TRUE" in capitals does not count as "true".
    SetMetricStringValue(kMetricsAppRouterSetup, L"MetricsNeedToBeSent", L"TRUE");
    EXPECT_FALSE(AreMetricsPending(kMetricsAppRouterSetup));
    EXPECT_FALSE(SendPendingMetrics(kMetricsAppRouterSetup));
    EXPECT_TRUE(metricsRequests().empty());
    // No send was attempted, so no outcome was recorded either.
    EXPECT_TRUE(stored(kMetricsAppRouterSetup)["sms"].isNull());
}

TEST_F(UsageMetricsTest, FailedCompleteSendIsCachedDeliveredLaterAndClearedOnSuccess) {
    SetMetricString(kMetricsAppRouterSetup, kMetricKeyModelName, L"Tw373");
    SetMetricString(kMetricsAppRouterSetup, kMetricKeyWANType, L"DHCP");
    SetMetricInt(kMetricsAppRouterSetup, kMetricKeySetupTime, 300);
    std::wstring cpuid;
    // Created in advance so that the end of the test can compare it with the stored one, after the
    // set-up's own entries have been removed.
    GetOrCreateComputerId(&cpuid);

    // Marks the metrics as pending for this phase. SendPendingMetrics takes no phase of its own
    // and uses the one stored here.
    BeginMetricsPhase(kMetricsAppRouterSetup, kMetricsPhaseComplete);
    dropSends();
    EXPECT_FALSE(SendPendingMetrics(kMetricsAppRouterSetup));
    answerSends();
    const mac::Value kept = stored(kMetricsAppRouterSetup);
    EXPECT_EQ(kept["mn"].asString(), "Tw373");
    EXPECT_EQ(kept["st"], mac::Value(300));
    // The pending flag is dropped although the send failed. From here on the cached URL carries
    // the data, and the metrics themselves stay in the store.
    EXPECT_EQ(kept["MetricsNeedToBeSent"].asString(), "false");
    // Neither the outcome nor a date is recorded for this phase, whereas a failed start send does
    // write "sms".
    EXPECT_TRUE(kept["sms"].isNull());
    EXPECT_TRUE(kept["MetricsLastSent"].isNull());
    const std::string cached = kept["MetricsCached"].asString();
    // A search from the end that may only match at position 0 is a test for a prefix. The
    // identifier and the values follow it.
    EXPECT_EQ(cached.rfind(std::string(kMetricsPrefix) + "fenrosetup?appid=fenrosetup&phase=complete&bt=kqm", 0), 0u)
        << cached;

    // A later run delivers the cache as it was built, and forgets it.
    world_.maker().clearJournal();
    SendCachedMetrics();
    std::vector<mac::Value> requests = metricsRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Host, path and query are put together again and must equal the cached text in full, so the
    // URL was sent as stored and not built afresh.
    EXPECT_EQ("http://redir.tarvolk.lan" + requests[0]["Path"].asString() + "?" + requests[0]["Query"].asString(),
              cached);
    EXPECT_EQ(keysOf(requests[0]), (std::vector<std::string>{"appid", "phase", "bt", "cpuid", "mn", "osv1", "osv2",
                                                             "osarch", "sv", "wt", "st"}));
    EXPECT_TRUE(stored(kMetricsAppRouterSetup)["MetricsCached"].isNull());
    // Nothing is cached any more, so this call sends nothing and the count stays at 1.
    SendCachedMetrics();
    EXPECT_EQ(metricsRequests().size(), 1u);

    // A delivered complete send leaves nothing of the set-up; the computer's identifier stays.
    SetMetricsCached(kMetricsAppRouterSetup, L"http://redir.tarvolk.lan/redir/metrics/fenro/fenrosetup?old=1");
    EXPECT_TRUE(SendMetricsForPhase(kMetricsAppRouterSetup, kMetricsPhaseComplete));
    EXPECT_TRUE(stored(kMetricsAppRouterSetup).isNull());
    // Survives because it is stored under another application's id, not under the set-up that was
    // just cleared.
    EXPECT_EQ(storedText(kMetricsAppLantrove, "cpuid"), text::wideToUtf8(cpuid));
}

TEST_F(UsageMetricsTest, CachedSendThatFailsAgainKeepsTheCache) {
    const std::wstring url = L"http://redir.tarvolk.lan/redir/metrics/fenro/adaptersetup?appid=adaptersetup";
    SetMetricsCached(kMetricsAppAdapterSetup, url);
    dropSends();
    // SendCachedMetrics takes no application id and finds the adapter set-up's entry by itself.
    // The dropped attempt must leave that entry as it was.
    SendCachedMetrics();
    answerSends();
    EXPECT_EQ(storedText(kMetricsAppAdapterSetup, "MetricsCached"), text::wideToUtf8(url));
    SendCachedMetrics();
    EXPECT_TRUE(stored(kMetricsAppAdapterSetup)["MetricsCached"].isNull());
    const std::vector<mac::Value> requests = metricsRequests();
    // The service journals dropped requests too, so both attempts are counted and the second is
    // the one that was answered.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["Path"].asString(), "/redir/metrics/fenro/adaptersetup");
}

TEST_F(UsageMetricsTest, EveryListAndApplicationNameReachesTheService) {
    // Every key of the run and tool lists holds a value of its kind.
    for (std::int32_t key = 0; key <= 44; ++key) {
        // The adapter set-up is left out on purpose, so that its case below shows a request made
        // of computed values alone.
        for (std::int32_t appId : {kMetricsAppRouterSetup, kMetricsAppLantrove}) {
            // Each value carries its key's number, 28 for a numeric key and "v43" for a text key,
            // so a mix-up of two keys would show in the request. The computer's identifier is
            // skipped and left to be generated.
            if (GetMetricKeyKind(key) == kMetricKindInt)
                SetMetricInt(appId, key, key);
            else if (key != kMetricKeyCpuId)
                SetMetricString(appId, key, L"v" + std::to_wstring(key));
        }
    }
    struct Case {
        std::int32_t appId;
        std::int32_t phase;
        std::string path;
        std::vector<std::string> keys;
    };
    // These two lead every request, so the table lists only what comes after them.
    const std::vector<std::string> common = {"appid", "phase"};
    const Case cases[] = {
        {kMetricsAppRouterSetup,
         kMetricsPhaseExit,
         "/redir/metrics/fenro/fenrosetup",
         {"bt", "cpuid", "ef", "en", "fv", "lcid", "swlcid", "mn", "netid", "osv1", "osv2", "osarch", "sms", "sn", "sv",
          "wt", "swi", "st"}},
        {kMetricsAppAdapterSetup,
         kMetricsPhaseUninstall,
         "/redir/metrics/fenro/adaptersetup",
         // Nothing stored for the adapter set-up: only the computed keys.
         {"bt", "cpuid", "osv1", "osv2", "osarch", "sv"}},
        {kMetricsAppLantrove,
         kMetricsPhaseStart,
         "/redir/metrics/fenro/lantrove",
         {"bt",  "cpuid", "fv",  "lcid", "swlcid", "mn",  "netid", "osv1", "osv2", "osarch", "sn",  "sv",  "ac1",
          "ac2", "ac4",   "ac5", "ac6",  "ac7",    "cr1", "cr2",   "cr3",  "ga1",  "ga2",    "ga3", "mx1", "mx2",
          "mx3", "mx4",   "os1", "os2",  "os3",    "os4", "pc1",   "pc2",  "pc3",  "pc4",    "pc5", "pc6", "pc7"}},
    };
    // Indexed by the phase constant, so the order of the names must match the values of those
    // constants.
    const char* phases[] = {"start", "complete", "exit", "uninstall"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case must produce exactly one request, so those of the case before are cleared
        // first.
        world_.maker().clearJournal();
        EXPECT_TRUE(SendMetricsForPhase(c.appId, c.phase));
        const std::vector<mac::Value> requests = metricsRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["Path"].asString(), c.path);
        std::vector<std::string> keys = common;
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        EXPECT_EQ(keysOf(requests[0]), keys);
        EXPECT_EQ(valueOf(requests[0], "phase"), phases[c.phase]);
    }
    // The journal still holds the last case's request, the one for the management tool, whose list
    // includes both keys.
    EXPECT_EQ(valueOf(metricsRequests()[0], "pc7"), "28");
    EXPECT_EQ(valueOf(metricsRequests()[0], "mx3"), "v43");
}

TEST_F(UsageMetricsTest, ValuesAreEncodedCharacterByCharacter) {
    SetMetricString(kMetricsAppRouterSetup, kMetricKeyModelName, L"Tw 373-b/\u00E9\u0141");
    EXPECT_TRUE(SendMetricsForPhase(kMetricsAppRouterSetup, kMetricsPhaseStart));
    const std::string query = metricsRequests().back()["Query"].asString();
    // Letters and digits as they are, the space as "%20", up to U+00FF the code in hex, beyond it the
    // character's UTF-8 bytes.
    EXPECT_NE(query.find("&mn=Tw%20373%2Db%2F%E9%C5%81&"), std::string::npos) << query;
}

TEST_F(UsageMetricsTest, QueryFromTemplateNamesEveryKeyAndReplacesTheRedirectHost) {
    SetMetricString(kMetricsAppRouterSetup, kMetricKeyLcid, L"1033");
    // An empty value that is stored, as opposed to the set-up time, which has none at all. Both
    // end up as a key with nothing after the "=".
    SetMetricString(kMetricsAppRouterSetup, kMetricKeyModelName, L"");
    const std::int32_t keys[] = {kMetricKeyLcid, kMetricKeySetupTime, kMetricKeyBt, kMetricKeyModelName};
    std::wstring url;
    // Both placeholders in the template are replaced, and the query follows the order of the
    // array. The last argument is the number of keys in it.
    BuildMetricsURLFromTemplate(L"http://{redirdomain}/redir/fenro/{redirdomain}", &url, kMetricsAppRouterSetup, keys,
                                4);
    EXPECT_EQ(url, L"http://redir.tarvolk.lan/redir/fenro/redir.tarvolk.lan?lcid=1033&st=&bt=kqm&mn=");
    std::wstring text = L"x";
    // With no keys the text stays as it is, without even a "?" added.
    AppendMetricsQuery(kMetricsAppRouterSetup, keys, 0, &text);
    EXPECT_EQ(text, L"x");
}

TEST_F(UsageMetricsTest, StartMetricsThreadSendsAndLetsItselfGo) {
    // Watches the object without keeping it alive, so it expires once nobody else holds it.
    std::weak_ptr<SendStartMetricsBackgroundThread> watch;
    {
        auto thread = SendStartMetricsBackgroundThread::create();
        thread->initWithAppId(kMetricsAppRouterSetup, kMetricsPhaseStart);
        thread->start();
        // The scope ends here and with it the test's own reference. From then on the object lives
        // only as long as something in the running send holds it.
        watch = thread;
    }
    const auto giveUp = std::chrono::steady_clock::now() + kEventLimit;
    // No main loop runs by itself in this test, so it is drained by hand until the object is gone.
    // When there was nothing to run, the test yields to let the other thread go on.
    while (!watch.expired() && std::chrono::steady_clock::now() < giveUp) {
        if (mac::MainLoop::main().drain() == 0)
            std::this_thread::yield();
    }
    EXPECT_TRUE(watch.expired());
    const std::vector<mac::Value> requests = metricsRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(valueOf(requests[0], "phase"), "start");
    EXPECT_EQ(storedText(kMetricsAppRouterSetup, "sms"), "true");
}

TEST_F(UsageMetricsTest, SendIsDueOnlyAfterAWeek) {
    // With no send date stored, a send is due at once.
    EXPECT_TRUE(IsMetricsSendDue(kMetricsAppRouterSetup));
    SetMetricsLastSentNow(kMetricsAppRouterSetup);
    EXPECT_FALSE(IsMetricsSendDue(kMetricsAppRouterSetup));
    // 604800 s is 7 x 24 x 3600, exactly one week. That is not yet enough; one more second makes
    // the send due.
    mac::Clock::advance(604800ull * 1000);
    EXPECT_FALSE(IsMetricsSendDue(kMetricsAppRouterSetup));
    mac::Clock::advance(1000);
    EXPECT_TRUE(IsMetricsSendDue(kMetricsAppRouterSetup));
    // The interval is counted per application.
    EXPECT_TRUE(IsMetricsSendDue(kMetricsAppAdapterSetup));

    // The three texts fail in different ways: no date at all, a month 13, and a date without its
    // time zone.
    for (const wchar_t* unreadable : {L"yesterday", L"2023-13-01 00:00:00 +0000", L"2023-11-14 22:13:20"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(unreadable)));
        // A good date is stored first and shown not to be due, so the result after the overwrite
        // comes from the unreadable text.
        SetMetricsLastSentNow(kMetricsAppRouterSetup);
        EXPECT_FALSE(IsMetricsSendDue(kMetricsAppRouterSetup));
        SetMetricStringValue(kMetricsAppRouterSetup, L"MetricsLastSent", unreadable);
        EXPECT_TRUE(IsMetricsSendDue(kMetricsAppRouterSetup));
    }
}

TEST(MetricsComputedValues, OperatingSystemNamesByVersion) {
    testsupport::TempRoot root;
    mac::Host::reload();
    struct Case {
        const char* version;
        std::wstring name;
        std::wstring revision;
    };
    // Versions 10.4 to 10.9 have names; others become "osx" with the first two parts, so 10.10.2
    // gives "osx10.10". The third part is the revision, and "0" when it is missing, as for 10.9.
    const Case cases[] = {
        {"10.4.11", L"tiger", L"11"},   {"10.5.8", L"leopard", L"8"},      {"10.6.8", L"snowleopard", L"8"},
        {"10.7.5", L"lion", L"5"},      {"10.8.5", L"mountainlion", L"5"}, {"10.9", L"mavericks", L"0"},
        {"10.10.2", L"osx10.10", L"2"}, {"10.3.9", L"osx10.3", L"9"},      {"11.2.3", L"osx11.2", L"3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Rewrites the version file inside the same root. The names must follow it without a
        // reload of the host data in between.
        ASSERT_TRUE(mac::writePlistFile(root.host("/System/Library/CoreServices/SystemVersion.plist"),
                                        mac::Value::dictionary({{"ProductVersion", c.version}})));
        std::wstring name, revision;
        GetOSName(&name);
        GetOSRevision(&revision);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(revision, c.revision);
    }
}

TEST(MetricsComputedValues, ArchitectureFromTheSystem) {
    struct Case {
        mac::Value architecture;
        std::wstring text;
    };
    // An architecture other than the two known ones gives an empty text, while a missing entry
    // counts as "intel".
    const Case cases[] = {{"intel", L"intel"}, {"ppc", L"ppc"}, {"arm64", L""}, {mac::Value(), L"intel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.architecture.asString("(none)"));
        mac::Value world = testsupport::TempRoot::smallWorld();
        // The entry is removed altogether, so that the case covers a host description without the
        // key and not one holding a null.
        if (c.architecture.isNull())
            world.mutableDictionary()["Host"].erase("Architecture");
        else
            world.mutableDictionary()["Host"].set("Architecture", c.architecture);
        testsupport::TempRoot root(world);
        // Needed in each pass, since every case lays out a root of its own.
        mac::Host::reload();
        // The arm64 case must replace this text with an empty one, not leave it standing.
        std::wstring text = L"stale";
        GetOSArchitecture(&text);
        EXPECT_EQ(text, c.text);
    }
    // The last case's root is gone by now, so the host data is loaded again to keep its
    // architecture out of later tests.
    mac::Host::reload();
}

} // namespace
