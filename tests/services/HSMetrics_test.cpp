// The metrics store against a temporary root and the helper stand-in.

#include "services/HSMetrics.h"

#include "support/ChildProgram.h"
#include "support/HelperFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Reads the metrics file from disk anew on each call, so the checks see what was really written
// and not what HSMetrics returns. The result is empty while there is no file.
class HSMetricsTest : public simhelper::SharedHelperFixture {
protected:
    std::optional<mac::Value> file() const { return mac::readPlistFile(root_.host(HSMetrics::metricsFilePath())); }
};

TEST_F(HSMetricsTest, TheFirstChangeCreatesTheFolderAndTheFile) {
    std::int32_t number = -1;
    mac::Value value;
    // Reading with no file fails and, as the check on file() shows, does not create one.
    EXPECT_FALSE(HSMetrics::getIntValueForKey("st", HSMetrics::kRouterSetup, &number));
    EXPECT_FALSE(HSMetrics::getStringValueForKey("st", HSMetrics::kRouterSetup, &value));
    EXPECT_FALSE(file());

    // The folder does not exist yet and making it takes the helper, so the controller has to be
    // connected before the first change.
    connectedController();
    HSMetrics::setIntValue(42, "st", HSMetrics::kRouterSetup);
    HSMetrics::setStringValue(std::string("1033"), "lcid", HSMetrics::kLantrove);
    EXPECT_EQ(HSMetrics::metricsFilePath(),
              "/Library/Application Support/Tarvolk/Tarvolk Rurarud/com.tarvolk.didezez.metrics.plist");
    ASSERT_TRUE(file());
    // Each application has its own dictionary in the file, and values keep their type: 42 is
    // stored as a number, "1033" as a string.
    EXPECT_EQ(*file(), mac::Value::dictionary({{"RouterSetup", mac::Value::dictionary({{"st", 42}})},
                                               {"Lantrove", mac::Value::dictionary({{"lcid", "1033"}})}}));

    EXPECT_TRUE(HSMetrics::getIntValueForKey("st", HSMetrics::kRouterSetup, &number));
    EXPECT_EQ(number, 42);
    // A null target makes the read fail although the key exists.
    EXPECT_FALSE(HSMetrics::getIntValueForKey("st", HSMetrics::kRouterSetup, nullptr));
    // The same key under another application is a different metric, so this one is not found.
    EXPECT_FALSE(HSMetrics::getIntValueForKey("st", HSMetrics::kAdapterSetup, &number));
    // A number read as a string comes back as the stored number.
    EXPECT_TRUE(HSMetrics::getStringValueForKey("st", HSMetrics::kRouterSetup, &value));
    EXPECT_EQ(value, mac::Value(42));
    EXPECT_TRUE(HSMetrics::getStringValueForKey("lcid", HSMetrics::kLantrove, &value));
    EXPECT_EQ(value, mac::Value("1033"));
}

class HSMetricsChangeTest : public HSMetricsTest {
protected:
    // The base class prepares the root and must go first. A fatal failure in there returns from
    // its own function only, hence the check before going on.
    void SetUp() override {
        HSMetricsTest::SetUp();
        if (HasFatalFailure())
            return;
        // With the folder in place no change needs the helper.
        std::filesystem::create_directories(root_.host("/Library/Application Support/Tarvolk/Tarvolk Rurarud"));
        // The starting state of the tests below: they count on st being 3 and on both applications
        // having an entry.
        HSMetrics::setIntValue(3, "st", HSMetrics::kRouterSetup);
        HSMetrics::setStringValue(std::string("C300"), "model", HSMetrics::kRouterSetup);
        HSMetrics::setIntValue(1, "runs", HSMetrics::kAdapterSetup);
    }
    // Dereferences file() unchecked, so the file must exist and be readable; SetUp sees to that.
    mac::Value routerSetup() const { return (*file())["RouterSetup"]; }
};

TEST_F(HSMetricsChangeTest, ChangesRewriteTheWholeFile) {
    HSMetrics::incrementIntValue("st", HSMetrics::kRouterSetup);
    // A missing key counts as 0, so the first increment stores 1.
    HSMetrics::incrementIntValue("fresh", HSMetrics::kRouterSetup);
    EXPECT_EQ(routerSetup()["st"], mac::Value(4));
    EXPECT_EQ(routerSetup()["fresh"], mac::Value(1));

    // Setting no string removes the key and does not store an empty one.
    HSMetrics::setStringValue(std::nullopt, "model", HSMetrics::kRouterSetup);
    EXPECT_FALSE(routerSetup().contains("model"));
    HSMetrics::deleteValueForKey("fresh", HSMetrics::kRouterSetup);
    EXPECT_FALSE(routerSetup().contains("fresh"));

    HSMetrics::deleteValuesForAppId(HSMetrics::kAdapterSetup);
    EXPECT_FALSE(file()->contains("AdapterSetup"));
    EXPECT_TRUE(file()->contains("RouterSetup"));
}

TEST_F(HSMetricsChangeTest, AnUnknownApplicationChangesNothing) {
    const mac::Value before = *file();
    std::int32_t number = 0;
    // Neither number belongs to an application, so each setter must leave the file as it was and
    // the getter must fail.
    for (int appId : {3, -1}) {
        SCOPED_TRACE(appId);
        HSMetrics::setIntValue(9, "st", appId);
        HSMetrics::setStringValue(std::string("x"), "st", appId);
        HSMetrics::incrementIntValue("st", appId);
        HSMetrics::deleteValueForKey("st", appId);
        HSMetrics::deleteValuesForAppId(appId);
        EXPECT_FALSE(HSMetrics::getIntValueForKey("st", appId, &number));
        EXPECT_EQ(*file(), before);
    }
}

TEST_F(HSMetricsChangeTest, ADamagedFileStartsEmpty) {
    // Cut off in the middle of a key, the text cannot be parsed. The increment then starts from an
    // empty dictionary: st becomes 1 and not 4, and model and the AdapterSetup entry are gone.
    root_.writeFile(HSMetrics::metricsFilePath(), "<plist><dict><key>Router");
    std::int32_t number = 0;
    EXPECT_FALSE(HSMetrics::getIntValueForKey("st", HSMetrics::kRouterSetup, &number));
    HSMetrics::incrementIntValue("st", HSMetrics::kRouterSetup);
    EXPECT_EQ(*file(), mac::Value::dictionary({{"RouterSetup", mac::Value::dictionary({{"st", 1}})}}));
}

TEST_F(HSMetricsChangeTest, ConcurrentIncrementsLoseNothing) {
    // Every increment reads and rewrites the whole file, so two that overlap would lose a count. 6
    // threads with 25 rounds must bring shared to 150 and each thread's own metric to 25, and the
    // two lie in different applications' dictionaries.
    constexpr int kThreads = 6, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                HSMetrics::incrementIntValue("shared", HSMetrics::kRouterSetup);
                HSMetrics::incrementIntValue("thread" + std::to_string(t), HSMetrics::kLantrove);
            }
        });
    for (auto& thread : threads)
        thread.join();
    std::int32_t total = 0;
    ASSERT_TRUE(HSMetrics::getIntValueForKey("shared", HSMetrics::kRouterSetup, &total));
    EXPECT_EQ(total, kThreads * kEach);
    for (int t = 0; t < kThreads; ++t) {
        std::int32_t own = 0;
        ASSERT_TRUE(HSMetrics::getIntValueForKey("thread" + std::to_string(t), HSMetrics::kLantrove, &own));
        EXPECT_EQ(own, kEach);
    }
    EXPECT_EQ(routerSetup()["st"], mac::Value(3)) << "other metrics survive";
}

TEST_F(HSMetricsChangeTest, IncrementsFromSeveralProcessesLoseNothing) {
    // A lock within one process would not be enough here: two children and this process each add
    // 100 to the same metric, so the total must be 300.
    constexpr int kEach = 100;
    const std::string each = std::to_string(kEach);
    std::vector<std::unique_ptr<testsupport::ChildProgram>> children;
    // The children receive this test's root path and so work on the same file.
    for (int i = 0; i < 2; ++i)
        children.push_back(std::make_unique<testsupport::ChildProgram>(
            METRICS_INCREMENTER, std::vector<std::string>{root_.path().string(), "0", "shared", each}));
    // This process counts along while the two others do.
    for (int i = 0; i < kEach; ++i)
        HSMetrics::incrementIntValue("shared", HSMetrics::kRouterSetup);
    for (auto& child : children) {
        // Each wait for a line ends after 20 s at the latest; a loaded machine gets several.
        std::string line;
        // Reads on until "done" comes, at most six times, which bounds the wait at about two
        // minutes. The total may be read only after both children have finished.
        for (int attempt = 0; attempt < 6 && line != "done"; ++attempt)
            line = child->readLine();
        EXPECT_EQ(line, "done");
    }
    std::int32_t total = 0;
    ASSERT_TRUE(HSMetrics::getIntValueForKey("shared", HSMetrics::kRouterSetup, &total));
    EXPECT_EQ(total, 3 * kEach);
    EXPECT_EQ(routerSetup()["st"], mac::Value(3));
}

TEST_F(HSMetricsChangeTest, NumbersAreReadWhole) {
    // Text counts only if all of it is a number: "17" reads as 17, "17 apples" as 0. Fractions are
    // cut towards zero, so "-2.5" gives -2 and then -1 after the increment. A boolean reads as 0.
    // 5000000000 is held at the 32-bit maximum, 2147483647, and the increment stays there and does
    // not wrap.
    struct Case {
        mac::Value stored;
        std::int32_t read;
        std::int32_t afterIncrement;
    };
    const Case cases[] = {
        {mac::Value(41), 41, 42},
        {mac::Value("17"), 17, 18},
        {mac::Value("17 apples"), 0, 1},
        {mac::Value("-2.5"), -2, -1},
        {mac::Value(7.9), 7, 8},
        {mac::Value(true), 0, 1},
        {mac::Value(std::int64_t{5000000000}), 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stored.asString("(not a string)")));
        mac::Value root = *file();
        // Put into the file directly, because the HSMetrics setters take just integers and strings
        // and could not store a fraction or a boolean.
        root.mutableDictionary()["RouterSetup"].set("n", c.stored);
        ASSERT_TRUE(mac::writePlistFile(root_.host(HSMetrics::metricsFilePath()), root));
        std::int32_t number = 0;
        // Succeeds even for values that read as 0: the result tells whether the key is there, not
        // whether it holds a number.
        EXPECT_TRUE(HSMetrics::getIntValueForKey("n", HSMetrics::kRouterSetup, &number));
        EXPECT_EQ(number, c.read);
        HSMetrics::incrementIntValue("n", HSMetrics::kRouterSetup);
        // Whatever type was stored before, the increment leaves an integer.
        EXPECT_EQ(routerSetup()["n"], mac::Value(c.afterIncrement));
    }
}

} // namespace
