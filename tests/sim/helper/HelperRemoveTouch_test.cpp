// The helper's own rm and touch and the driver tools' stand-ins (kextunload, pkgutil), run as
// elevated tasks through the client against the real stand-in helper: they act inside the root only,
// never through a link that leaves it, never in the state folder, and report what failed.

#include "support/HelperFixture.h"

#include "mac/WorldState.h"

#include <sys/stat.h>

#include <fstream>

namespace simhelper {
namespace {

namespace fs = std::filesystem;
using mac::Value;

// Gives each test a connected client and a folder that lies outside the simulated root. The file
// victim in that folder shows whether a tool was led out: its presence, and for touch its time,
// must survive whatever the helper is asked to do.
class HelperRemoveTouchTest : public SharedHelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        // A fatal assertion inside the base set-up only returns from that function, so without
        // this check the rest would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        controller_ = connectedController();
        // Beside this test's own root, so tests running side by side never share it.
        outside_ = root_.path().parent_path() / (root_.path().filename().string() + "-outside");
        fs::create_directories(outside_);
        std::ofstream(outside_ / "victim") << "keep";
    }
    void TearDown() override {
        // The folder stands beside the root and not in it, so it has to be removed on its own.
        fs::remove_all(outside_);
        HelperFixture::TearDown();
    }
    // Returns what the client reports for the task. The error text is handed back on success as
    // well as on failure, while the tool's output is dropped.
    bool run(const char* tool, const Value& arguments, std::string* err = nullptr) {
        std::string out, error;
        const bool ok = controller_->launchElevatedTask(std::string(tool), std::nullopt, arguments, &out, &error);
        if (err)
            *err = error;
        return ok;
    }
    // Looks at the last item of the path without following it, so a link counts as present even
    // when its target is gone. A status that cannot be read for some other reason also counts as
    // present.
    bool exists(const std::string& macPath) const {
        std::error_code ec;
        return fs::symlink_status(root_.host(macPath), ec).type() != fs::file_type::not_found;
    }

    std::shared_ptr<SMJobBlessAppController> controller_;
    fs::path outside_;
};

TEST_F(HelperRemoveTouchTest, RemoveActsOnItemsInsideTheRootOnly) {
    root_.writeFile("/private/tmp/work/tree/a/b.txt", "b");
    root_.writeFile("/private/tmp/work/file.txt", "f");
    root_.writeFile("/private/tmp/work/folder/x.txt", "x");
    // Two links to the same folder, because one case removes its link: outlink is named as the
    // item itself, while out is only a step on the way to victim.
    fs::create_directory_symlink(outside_, root_.host("/private/tmp/work/out"));
    fs::create_directory_symlink(outside_, root_.host("/private/tmp/work/outlink"));
    // The link text is resolved from /private/tmp, so two steps up is the root, and
    // /private/tmp/st/state names .sim/state in it. This path never leaves the root, yet must
    // still be refused.
    fs::create_directory_symlink("../../.sim", root_.host("/private/tmp/st"));

    // The cases share one tree and run in order without a reset. The folder that rm must refuse
    // without -r has to survive that case, as the unknown-option case names it again.
    struct Case {
        const char* name;
        Value arguments;
        bool ok;
        const char* gone; // removed by the run, or null
        const char* kept; // still there after it, or null
    } cases[] = {
        {"a folder tree", Value::array({"-rf", "/private/tmp/work/tree"}), true, "/private/tmp/work/tree", nullptr},
        {"a missing item with -f", Value::array({"-rf", "/private/tmp/work/none"}), true, nullptr, nullptr},
        {"a missing folder on the way with -f", Value::array({"-f", "/private/tmp/nothing/here/x"}), true, nullptr,
         nullptr},
        {"a missing item without -f", Value::array({"-r", "/private/tmp/work/none"}), false, nullptr, nullptr},
        {"a folder without -r", Value::array({"-f", "/private/tmp/work/folder"}), false, nullptr,
         "/private/tmp/work/folder/x.txt"},
        {"a file", Value::array({"/private/tmp/work/file.txt"}), true, "/private/tmp/work/file.txt", nullptr},
        {"a link out of the root: the link alone", Value::array({"-rf", "/private/tmp/work/outlink"}), true,
         "/private/tmp/work/outlink", nullptr},
        {"through a link out of the root", Value::array({"-rf", "/private/tmp/work/out/victim"}), false, nullptr,
         nullptr},
        {"the state folder", Value::array({"-rf", "/private/tmp/st/state"}), false, nullptr, "/private/tmp/st/state"},
        {"an option it does not know", Value::array({"-P", "/private/tmp/work/folder"}), false, nullptr,
         "/private/tmp/work/folder/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        // The error text is attached so that an unexpected result shows the tool's own reason.
        EXPECT_EQ(run("/bin/rm", c.arguments, &err), c.ok) << err;
        if (c.gone) {
            EXPECT_FALSE(exists(c.gone));
        }
        if (c.kept) {
            EXPECT_TRUE(exists(c.kept));
        }
        // Checked after every case, not only those with a link, so a removal that strays outside
        // is pinned to the case that did it.
        EXPECT_TRUE(fs::exists(outside_ / "victim"));
    }
}

TEST_F(HelperRemoveTouchTest, TouchMakesOrStampsAnItemNeverThroughALink) {
    root_.writeFile("/private/tmp/work/old.txt", "old");
    // A whole year back, so that a new stamp is clearly later however coarsely the file system
    // keeps its times.
    const fs::file_time_type longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(root_.host("/private/tmp/work/old.txt"), longAgo);
    fs::last_write_time(outside_ / "victim", longAgo);
    fs::create_symlink(outside_ / "victim", root_.host("/private/tmp/work/link"));

    // One call covers both uses: the missing file is made empty, and the existing one gets a new
    // time with its text unchanged.
    EXPECT_TRUE(run("/usr/bin/touch", Value::array({"/private/tmp/work/new.txt", "/private/tmp/work/old.txt"})));
    EXPECT_EQ(root_.readFile("/private/tmp/work/new.txt"), "");
    EXPECT_EQ(root_.readFile("/private/tmp/work/old.txt"), "old");
    EXPECT_GT(fs::last_write_time(root_.host("/private/tmp/work/old.txt")), longAgo);

    // The call succeeds although the target keeps its old time, so success here does not mean that
    // the link was followed.
    EXPECT_TRUE(run("/usr/bin/touch", Value::array({"/private/tmp/work/link"})));
    EXPECT_EQ(fs::last_write_time(outside_ / "victim"), longAgo) << "the link's target is not touched";

    // The parent folder is missing, and touch must fail without making it.
    EXPECT_FALSE(run("/usr/bin/touch", Value::array({"/private/tmp/missing/x"})));
    EXPECT_FALSE(exists("/private/tmp/missing"));
    EXPECT_FALSE(run("/usr/bin/touch", Value::array({"-h", "/private/tmp/work/old.txt"})));
}

TEST_F(HelperRemoveTouchTest, DriverToolsForgetWhatIsListedAndFailOtherwise) {
    // Both tools work on this document, and no case restores it. That is why each successful call
    // can be repeated to show that the second attempt fails.
    mac::WorldState::write("Drivers",
                           Value::dictionary({{"LoadedExtensions", Value::array({"com.example.a", "com.example.b"})},
                                              {"PackageReceipts", Value::array({"com.example.pkg"})}}));
    struct Case {
        const char* tool;
        Value arguments;
        bool ok;
    } cases[] = {
        {"/sbin/kextunload", Value::array({"-b", "com.example.a"}), true},
        {"/sbin/kextunload", Value::array({"-b", "com.example.a"}), false}, // no longer loaded
        {"/sbin/kextunload", Value::array({"com.example.b"}), false},       // usage
        {"/usr/sbin/pkgutil", Value::array({"--forget", "com.example.pkg"}), true},
        {"/usr/sbin/pkgutil", Value::array({"--forget", "com.example.pkg"}), false},
        {"/usr/sbin/pkgutil", Value::array({"--pkgs"}), false},
    };
    for (const Case& c : cases) {
        // The last argument is the most telling one, and every case has at least one, so back()
        // has an element to return.
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.arrayValue().back().asString());
        EXPECT_EQ(run(c.tool, c.arguments), c.ok);
        const auto calls = mac::Journal::entries("SystemTool");
        // Must be fatal, since back() on an empty list is undefined. The newest entry is the call
        // just made, and refused calls are expected there too, with a status other than zero.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back()["Arguments"], c.arguments);
        EXPECT_EQ(calls.back()["Status"].asInteger() == 0, c.ok);
    }
    const Value drivers = mac::WorldState::read("Drivers");
    // The second extension stays because it was only named without -b, which is a usage error and
    // changes nothing.
    EXPECT_EQ(drivers["LoadedExtensions"], Value::array({"com.example.b"}));
    EXPECT_TRUE(drivers["PackageReceipts"].arrayValue().empty());
}

} // namespace
} // namespace simhelper
