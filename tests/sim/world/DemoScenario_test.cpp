// The demo's scenarios: each one changes the default world the way ./run --scenario lays it out.
#include "world/DemoScenario.h"

#include "support/TempRoot.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Points into the source tree, so the tests read the same world and scenario files that the demo
// uses, not copies of them.
fs::path worlds() {
    return testsupport::TempRoot::sourceDir() / "sim" / "worlds";
}

// Loads the default world anew on each call and applies the scenario to it in memory. Nothing
// reaches the disk until a test hands the result to a TempRoot.
mac::Value demoWorld(const std::string& scenario) {
    return sim::applyDemoScenario(sim::loadWorld(worlds() / "default.plist"),
                                  sim::loadDemoScenario(worlds() / "scenarios" / (scenario + ".plist")));
}

TEST(DemoScenario, EachScenarioPicksTheRoutersStartAndKeepsTheRestOfTheWorld) {
    const mac::Value plain = sim::loadWorld(worlds() / "default.plist");
    // Two scenarios share the router start of factory-fresh. What sets them apart lies elsewhere:
    // wrong-model adds a settings file, and no-internet overrides the ISP's "Internet" value.
    const struct {
        std::string scenario;
        std::string routerScenario;
    } cases[] = {{"factory-fresh", "factory-fresh.plist"},
                 {"pppoe", "pppoe-line.plist"},
                 {"wrong-model", "factory-fresh.plist"},
                 {"no-internet", "factory-fresh.plist"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const mac::Value world = demoWorld(c.scenario);
        // A scenario changes the routers in place and neither adds nor drops one. The check is an
        // ASSERT because the lines further down read router 0.
        ASSERT_EQ(world["Routers"].size(), plain["Routers"].size());
        for (const mac::Value& router : world["Routers"].arrayValue()) {
            EXPECT_EQ(router["Scenario"].asString(), c.routerScenario);
            EXPECT_EQ(router["Name"].asString(), "home");
            EXPECT_TRUE(router["RequireAttachment"].asBool());
        }
        EXPECT_EQ(world["Host"], plain["Host"]);
        EXPECT_EQ(world["Maker"], plain["Maker"]);
        // The demo's own files stay beside what a scenario adds.
        for (const auto& [name, file] : plain["Files"].dictionaryValue())
            EXPECT_EQ(world["Files"][name], file) << name;
        // The demo's reboots keep their length; the PPPoE line connects at the first look.
        EXPECT_EQ(world["Routers"].at(0)["Overrides"]["Reboot"]["Seconds"].asInteger(), 30);
        // Compares two booleans, so it checks both directions: pppoe must have the number, and the
        // other three must not. A missing key simply counts as not an integer.
        EXPECT_EQ(world["Routers"].at(0)["Overrides"]["ISP"]["SettleCalls"].isInteger(), c.scenario == "pppoe");
        // Only the no-internet line gives no Internet (the router's default is a line that does).
        EXPECT_EQ(world["Routers"].at(0)["Overrides"]["ISP"]["Internet"] == mac::Value(false),
                  c.scenario == "no-internet");
        EXPECT_FALSE(
            sim::loadDemoScenario(worlds() / "scenarios" / (c.scenario + ".plist"))["Description"].asString().empty());
    }
}

// ./run --language: the Mac prefers the language named, its other languages after it.
TEST(DemoScenario, TheMacPrefersTheLanguageNamed) {
    const mac::Value plain = sim::loadWorld(worlds() / "default.plist");
    // Checks the premise, as the expected lists are all worked out from "en", "de". Choosing "de"
    // moves it to the front without repeating it, giving "de", "en"; "he" is not in the list, so
    // it is put before both and makes three.
    ASSERT_EQ(plain["Host"]["Languages"], mac::Value::array({"en", "de"}));
    const struct {
        std::string language;
        mac::Value languages;
    } cases[] = {
        {"de", mac::Value::array({"de", "en"})},
        {"en", mac::Value::array({"en", "de"})},
        {"he", mac::Value::array({"he", "en", "de"})},
        {"pt-BR", mac::Value::array({"pt-BR", "en", "de"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const mac::Value world = sim::preferLanguage(plain, c.language);
        EXPECT_EQ(world["Host"]["Languages"], c.languages);
        // Puts the old languages back into a copy of the host. If the copy then equals the plain
        // host, the languages were the only thing that changed, and keys added to the host later
        // are covered too.
        mac::Value host = world["Host"];
        host.set("Languages", plain["Host"]["Languages"]);
        EXPECT_EQ(host, plain["Host"]) << "the rest of the Mac stays";
        EXPECT_EQ(world["Routers"], plain["Routers"]);
    }
    // Refused are an empty name, a path, a space, and a leading digit or hyphen. A hyphen inside
    // the name is fine, as "pt-BR" shows above.
    for (const char* wrong : {"", "../de", "de en", "1de", "-de"})
        EXPECT_THROW(sim::preferLanguage(plain, wrong), std::runtime_error) << wrong;
}

TEST(DemoScenario, TheWrongModelKeyIsLaidOutBesideTheSetupBundle) {
    testsupport::TempRoot root(demoWorld("wrong-model"));
    std::ifstream in(root.host("/Volumes/Tarvolk/Settings/Settings.xml"));
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string. If the file is missing the text is empty, and the
    // search below fails.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<Settings ModelName=\"Pz31\"/>"), std::string::npos) << text;
}

// A set-up key without the management tool ("LeaveOut"): its bundle carries every other program, and the layout
// leaves the tool's executable out.
TEST(DemoScenario, AProgramLeftOutIsNotInTheBundle) {
    const mac::Value plain = sim::loadWorld(worlds() / "default.plist");
    // The scenario is built here in memory instead of being loaded, so the test depends on
    // "LeaveOut" and not on a scenario file that uses it.
    const mac::Value world = sim::applyDemoScenario(
        plain,
        mac::Value::dictionary({{"Router", "factory-fresh.plist"}, {"LeaveOut", mac::Value::array({"Lantrove"})}}));
    ASSERT_EQ(world["Bundles"].size(), plain["Bundles"].size());
    mac::Value executables = plain["Bundles"].at(0)["Executables"];
    // The expected list is the plain one with the tool taken out. The ASSERT makes sure the tool
    // was in it; otherwise a "LeaveOut" that did nothing would pass the comparison below.
    ASSERT_TRUE(executables.erase("Lantrove"));
    EXPECT_FALSE(executables.dictionaryValue().empty());
    EXPECT_EQ(world["Bundles"].at(0)["Executables"], executables);
    mac::Value bundle = world["Bundles"].at(0);
    // With the full list of programs put back, the bundle must equal the plain one, which covers
    // its remaining keys without naming them.
    bundle.set("Executables", plain["Bundles"].at(0)["Executables"]);
    EXPECT_EQ(bundle, plain["Bundles"].at(0)) << "the rest of the bundle stays";

    testsupport::TempRoot root(world);
    // symlink_status does not follow links, so even a dangling link left at this path would count
    // as present. A plain exists() would take such a link for a missing file.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.host("/Volumes/Tarvolk/Setup.app/Contents/MacOS/Lantrove"))));
    EXPECT_TRUE(fs::exists(root.host("/Volumes/Tarvolk/Setup.app/Contents/MacOS/DeruDediza")));
    // The counter-check: without "LeaveOut" the tool is at this very path, so its absence above
    // comes from the scenario and not from a mistyped path.
    testsupport::TempRoot whole(demoWorld("factory-fresh"));
    EXPECT_TRUE(fs::exists(whole.host("/Volumes/Tarvolk/Setup.app/Contents/MacOS/Lantrove")));
}

// Each text is wrong in one way: it is no property list, its top level is not a dictionary, or one
// key has the wrong type. In "leave-out-number" the list itself is right and only its element is
// not a text.
TEST(DemoScenario, AFileThatCannotBeAScenarioIsRefused) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path folder = fs::temp_directory_path() / ("rs-scenario-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const struct {
        std::string name;
        std::string text;
    } cases[] = {
        {"not-a-plist", "nonsense"},
        {"array", "<plist version=\"1.0\"><array/></plist>"},
        {"router-number", "<plist version=\"1.0\"><dict><key>Router</key><integer>1</integer></dict></plist>"},
        {"world-string", "<plist version=\"1.0\"><dict><key>World</key><string>x</string></dict></plist>"},
        {"overrides-array", "<plist version=\"1.0\"><dict><key>RouterOverrides</key><array/></dict></plist>"},
        {"leave-out-string", "<plist version=\"1.0\"><dict><key>LeaveOut</key><string>x</string></dict></plist>"},
        {"leave-out-number",
         "<plist version=\"1.0\"><dict><key>LeaveOut</key><array><integer>1</integer></array></dict></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the next line loads it. A named stream could leave the text in its
        // buffer.
        std::ofstream(folder / c.name) << c.text;
        EXPECT_THROW(sim::loadDemoScenario(folder / c.name), std::runtime_error);
    }
    EXPECT_THROW(sim::loadDemoScenario(folder / "missing"), std::runtime_error);
    // A failed EXPECT does not leave the test, so the folder is removed even when a case above
    // fails.
    fs::remove_all(folder);
}

} // namespace
