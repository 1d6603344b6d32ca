// Launching applications, installing a daemon through the helper and the launchctl stand-in, time
// stamps, quarantine and the cached update.

#include "services/ApplicationLaunch.h"

#include "mac/Workspace.h"
#include "platform/setup/Versioning.h"
#include "support/AppLog.h"
#include "support/HelperFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using mac::Value;

// These are paths as the launched code names them. root_.host() turns one into the real path under
// the test's root, and direct file system calls in the tests must go through it.
const std::string kTool = "/Applications/Tarvolk Rurarud.app/Contents/MacOS/Lantrove";
const std::string kDaemonSource = "/private/tmp/payload/com.tarvolk.updated.plist";
const std::string kToolSource = "/private/tmp/payload/updated";
const std::string kDaemon = "/Library/LaunchDaemons/com.tarvolk.updated.plist";
const std::string kInstalledTool = "/Library/PrivilegedHelperTools/updated";

class ApplicationLaunchTest : public simhelper::SharedHelperFixture {
protected:
    // Connects to the helper once the simulated system is ready. The journal is cleared last, so
    // the entries made by connecting don't count in a test.
    void SetUp() override {
        HelperFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the helper is used.
        if (HasFatalFailure())
            return;
        connectedController();
        mac::Journal::clear();
    }

    // The record starts zeroed, so a path that can't be read gives mode 0, which matches none of
    // the expected modes. The mask drops the file type but keeps the set-id and sticky bits.
    unsigned mode(const std::string& macPath) const {
        struct stat st {};
        ::stat(root_.host(macPath).c_str(), &st);
        return st.st_mode & 07777;
    }

    // Puts the plist and the tool where the installer is told to find them. ASSERT leaves only
    // this helper, so after a failed write the calling test goes on without a tool file.
    void writeDaemonPayload(const Value& plist) const {
        fs::create_directories(root_.host(kDaemonSource).parent_path());
        ASSERT_TRUE(mac::writePlistFile(root_.host(kDaemonSource), plist));
        root_.writeFile(kToolSource, "tool");
    }

    // (tool, arguments, status) of each stand-in run.
    std::vector<std::string> launchctlRuns() const {
        std::vector<std::string> out;
        for (const auto& run : mac::Journal::entries("SystemTool")) {
            std::string line = run["Tool"].asString();
            for (const auto& argument : run["Arguments"].arrayValue())
                line += " " + argument.asString();
            // One run gives a line such as "launchctl load -w <plist> -> 0", so one comparison
            // covers the arguments, the order and the exit status.
            out.push_back(line + " -> " + std::to_string(run["Status"].asInteger()));
        }
        return out;
    }

    // The tools run through the helper, in order.
    std::vector<std::string> elevatedTools() const {
        std::vector<std::string> out;
        // The journal also holds other helper commands, so entries are picked by the start of
        // their selector. A tool that failed is listed with " failed" after its path, which lets a
        // test see where a sequence broke off.
        for (const auto& call : mac::Journal::entries("HelperCommand"))
            if (call["Selector"].asString().rfind("LaunchElevatedTask:", 0) == 0)
                out.push_back(call["Arguments"].at(0).asString() + (call["Result"].asBool() ? "" : " failed"));
        return out;
    }

    // Reads the launchd state afresh at each call. For a label without a job the result is not a
    // dictionary, and the tests take that as "not loaded".
    Value job(const std::string& label) const { return mac::WorldState::read("launchd")["Jobs"][label]; }

    // The two strings together form one four-part version: "1.1" and "0.2" are read as 1.1.0.2.
    void writeBundleVersion(const std::string& bundle, const char* shortVersion, const char* version) const {
        fs::create_directories(root_.host(bundle + "/Contents"));
        ASSERT_TRUE(mac::writePlistFile(
            root_.host(bundle + "/Contents/Info.plist"),
            Value::dictionary({{"CFBundleShortVersionString", shortVersion}, {"CFBundleVersion", version}})));
    }
};

TEST_F(ApplicationLaunchTest, OnlyAnExistingApplicationIsLaunchedAndAMissingOneLogsNothing) {
    testsupport::AppLog log;
    // Nothing is installed yet, so both ways to launch answer false before anything reaches the
    // workspace or the log.
    EXPECT_FALSE(LaunchInstalledTool());
    EXPECT_FALSE(LaunchApplicationAtPath("/Applications/None.app"));
    EXPECT_TRUE(mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind).empty());
    EXPECT_FALSE(log.contains("Registering application"));

    root_.writeFile(kTool, "#!/bin/sh\n");
    // The user's alone, whatever the umask (the tool is started only then).
    for (const std::string& item : {kTool.substr(0, kTool.rfind("/Contents")), kTool.substr(0, kTool.rfind("/MacOS")),
                                    kTool.substr(0, kTool.rfind('/')), kTool})
        fs::permissions(root_.host(item), fs::perms(0755));
    EXPECT_TRUE(LaunchInstalledTool());
    const auto launched = mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind);
    // Stops the test here if nothing was launched, since the next line reads the first entry.
    ASSERT_EQ(launched.size(), 1u);
    // What is launched is the executable inside the bundle, not the bundle's own path.
    EXPECT_EQ(launched[0]["Path"].asString(), kTool);
    EXPECT_TRUE(log.contains("Registering application with URL.. " + kTool));
}

// The installed tool runs as the user: it starts only when nobody but its owner (the user, or root) can have
// changed it or its bundle's folders down to it. Otherwise nothing starts and an Error line names what is
// open to others.
TEST_F(ApplicationLaunchTest, TheInstalledToolStartsOnlyWhenNobodyElseCanHaveChangedIt) {
    const std::string bundle = "/Applications/Tarvolk Rurarud.app";
    const std::string macos = bundle + "/Contents/MacOS";
    // Mode sets permission bits, Link puts a symbolic link in the item's place and Owner gives it
    // to another user. The mode number in a row is used by the first kind alone.
    enum class Change { Mode, Link, Owner };
    const struct Case {
        const char* name;
        std::string item; // empty: nothing changed
        Change change;
        unsigned mode;
        std::string says; // empty: it starts
    } cases[] = {
        {"everything its owner's alone", "", Change::Mode, 0, ""},
        {"the tool closed to all but its owner", kTool, Change::Mode, 0500, ""},
        {"the tool writable by its group", kTool, Change::Mode, 0775, "\"" + kTool + "\" is writable by its group"},
        {"the tool writable by others", kTool, Change::Mode, 0757, "\"" + kTool + "\" is writable by others"},
        {"MacOS writable by its group", macos, Change::Mode, 0775, "\"" + macos + "\" is writable by its group"},
        {"Contents writable by others", bundle + "/Contents", Change::Mode, 0777,
         "\"" + bundle + "/Contents\" is writable by others"},
        {"the bundle writable by its group", bundle, Change::Mode, 0775, "\"" + bundle + "\" is writable by its group"},
        {"the tool a link to a file of the owner", kTool, Change::Link, 0, "\"" + kTool + "\" cannot be opened"},
        {"MacOS a link to a folder of the owner", macos, Change::Link, 0, "\"" + macos + "\" cannot be opened"},
        {"the tool another user's", kTool, Change::Owner, 0, "\"" + kTool + "\" belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a newly built bundle; a link, mode or owner left by the case
        // before would otherwise decide this one.
        fs::remove_all(root_.host(bundle));
        fs::remove_all(root_.host("/private/tmp/elsewhere"));
        root_.writeFile(kTool, "#!/bin/sh\n");
        root_.writeFile(bundle + "/Contents/Info.plist", "<plist/>");
        // The link targets exist and look like the real tool, so a refusal comes from the link
        // itself and not from a missing file.
        root_.writeFile("/private/tmp/elsewhere/MacOS/Lantrove", "#!/bin/sh\n");
        for (const std::string& folder : {bundle, bundle + "/Contents", macos})
            fs::permissions(root_.host(folder), fs::perms(0755));
        fs::permissions(root_.host(kTool), fs::perms(0755));
        // An empty item leaves the bundle untouched, which is the plain case that must start.
        if (c.change == Change::Mode && !c.item.empty()) {
            fs::permissions(root_.host(c.item), fs::perms(c.mode));
        } else if (c.change == Change::Link) {
            // A link can't be created over an existing name, so the file or folder goes first.
            fs::remove_all(root_.host(c.item));
            fs::create_symlink(
                root_.host(c.item == kTool ? "/private/tmp/elsewhere/MacOS/Lantrove" : "/private/tmp/elsewhere/MacOS"),
                root_.host(c.item));
        } else if (c.change == Change::Owner) {
            // Only root can give a file to another user.
            if (::geteuid() != 0)
                continue;
            // The number stands for any user other than the one running the test. Without root
            // rights the case has already been left by then, so such a run checks nothing about
            // ownership.
            ASSERT_EQ(::chown(root_.host(c.item).c_str(), 4321, 4321), 0);
        }
        // The journal and the log start empty just before the call, so what is found below belongs
        // to this case.
        mac::Journal::clear();
        testsupport::AppLog log;
        EXPECT_EQ(LaunchInstalledTool(), c.says.empty());
        const auto launched = mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind);
        // A row with no expected message must launch once; a row with one must launch nothing at
        // all.
        ASSERT_EQ(launched.size(), c.says.empty() ? 1u : 0u);
        if (c.says.empty()) {
            EXPECT_EQ(launched[0]["Path"].asString(), kTool);
            EXPECT_FALSE(log.contains("[Error]")) << log.text();
        } else {
            EXPECT_TRUE(log.contains("[Error] The management tool is not started: " + c.says)) << log.text();
            EXPECT_FALSE(log.contains("Registering application")) << log.text();
        }
    }
}

TEST_F(ApplicationLaunchTest, ADaemonIsCopiedGivenToRootAndLoaded) {
    writeDaemonPayload(Value::dictionary(
        {{"Label", "com.tarvolk.updated"}, {"ProgramArguments", Value::array({kInstalledTool, "--serve"})}}));
    EXPECT_TRUE(InstallAndLaunchDaemon(kDaemonSource, kToolSource));
    // The order is unload, copy, modes, owners, load. The first unload fails because no such
    // daemon is loaded yet, and that failure neither stops the sequence nor makes the answer
    // false.
    EXPECT_EQ(elevatedTools(),
              (std::vector<std::string>{"/bin/launchctl failed", "/bin/cp", "/bin/cp", "/bin/chmod", "/bin/chmod",
                                        "/bin/chmod", "/bin/chmod", "/usr/sbin/chown", "/usr/sbin/chown",
                                        "/usr/sbin/chown", "/usr/sbin/chown", "/bin/launchctl"}));
    EXPECT_EQ(launchctlRuns(), (std::vector<std::string>{"launchctl unload " + kDaemon + " -> 1",
                                                         "launchctl load -w " + kDaemon + " -> 0"}));
    EXPECT_EQ(root_.readFile(kInstalledTool), "tool");
    // The modes are set explicitly, so they don't depend on those of the payload: only the owner
    // may write to the two files and the folder, and only the owner may run the tool.
    EXPECT_EQ(mode(kDaemon), 0644u);
    EXPECT_EQ(mode(kInstalledTool), 0744u);
    EXPECT_EQ(mode("/Library/LaunchDaemons"), 0755u);
    const Value loaded = job("com.tarvolk.updated");
    EXPECT_TRUE(loaded["Loaded"].asBool());
    // The job must point to the installed copy, not to the payload under /private/tmp.
    EXPECT_EQ(loaded["Plist"].asString(), kDaemon);
    EXPECT_EQ(loaded["ProgramArguments"], Value::array({kInstalledTool, "--serve"}));
    EXPECT_FALSE(mac::WorldState::read("launchd")["Disabled"]["com.tarvolk.updated"].asBool());

    // Installing again unloads the loaded daemon first.
    mac::Journal::clear();
    EXPECT_TRUE(InstallAndLaunchDaemon(kDaemonSource, kToolSource));
    EXPECT_EQ(launchctlRuns(), (std::vector<std::string>{"launchctl unload " + kDaemon + " -> 0",
                                                         "launchctl load -w " + kDaemon + " -> 0"}));
    // The blessed helper's own job is untouched throughout.
    EXPECT_TRUE(helperJob().isDictionary());
}

TEST_F(ApplicationLaunchTest, AFailedStepSkipsTheRestButTheDaemonIsStillLoaded) {
    writeDaemonPayload(Value::dictionary({{"Label", "com.tarvolk.updated"}}));
    // With the tool's source gone, the plist is copied and the second copy fails. The chmod and
    // chown steps are skipped, but the plist is already in place, so the load that follows can
    // succeed.
    fs::remove(root_.host(kToolSource));
    testsupport::AppLog log;
    // The answer is false although the daemon ends up loaded, so a caller can't read false as
    // "nothing was installed".
    EXPECT_FALSE(InstallAndLaunchDaemon(kDaemonSource, kToolSource));
    EXPECT_EQ(elevatedTools(),
              (std::vector<std::string>{"/bin/launchctl failed", "/bin/cp", "/bin/cp failed", "/bin/launchctl"}));
    EXPECT_TRUE(log.contains("InstallAndLaunchDaemon task failed: /bin/cp"));
    EXPECT_FALSE(log.contains("launchCtlWithArgs task failed!"));
    EXPECT_TRUE(job("com.tarvolk.updated")["Loaded"].asBool());
}

TEST_F(ApplicationLaunchTest, AFailedLoadAnswersFalseWithItsOwnLine) {
    // Without a label the copying and the rights still succeed and only the load fails. That is
    // why the log has the load's line and not the one for a failed task.
    writeDaemonPayload(Value::dictionary({{"Program", "/Library/PrivilegedHelperTools/updated"}})); // no label
    testsupport::AppLog log;
    EXPECT_FALSE(InstallAndLaunchDaemon(kDaemonSource, kToolSource));
    EXPECT_TRUE(log.contains("launchCtlWithArgs task failed!"));
    EXPECT_FALSE(log.contains("InstallAndLaunchDaemon task failed"));
    // Looks for the key itself, so even an empty job entry under this label would be noticed.
    EXPECT_FALSE(mac::WorldState::read("launchd")["Jobs"].dictionaryValue().count("com.tarvolk.updated"));
}

TEST_F(ApplicationLaunchTest, TheLaunchctlStandInKeepsTheLaunchdDocument) {
    writeDaemonPayload(Value::dictionary({{"Label", "com.tarvolk.updated"}}));
    // The steps below begin with unloading this daemon, so the test can't go on unless it was
    // loaded.
    ASSERT_TRUE(InstallAndLaunchDaemon(kDaemonSource, kToolSource));
    auto controller = SMJobBlessAppController::helperAppController();
    // The steps share one launchd document, and each starts from what the one before left, so they
    // can't be reordered. The last field is the state afterwards, not the success: a second load
    // -w fails, yet the job stays loaded.
    const struct {
        std::vector<std::string> arguments;
        bool ok;
        bool loadedAfter;
    } steps[] = {
        {{"unload", "-w", kDaemon}, true, false}, // disabled from now on
        {{"unload", kDaemon}, false, false},      // not loaded
        {{"load", kDaemon}, false, false},        // disabled, and no -w
        {{"load", "-w", kDaemon}, true, true},    // -w clears it
        {{"load", "-w", kDaemon}, false, true},   // already loaded
        {{"remove", "com.tarvolk.updated"}, true, false},
        {{"remove", "com.tarvolk.updated"}, false, false},
        {{"load", "/Library/LaunchDaemons/none.plist"}, false, false},
        {{"load"}, false, false},
        {{"remove", kHelperLabel}, false, false}, // the blessed helper runs: it stays
        {{"list"}, true, false},
    };
    for (const auto& step : steps) {
        // Starts as an empty array, so a step's arguments can be appended one by one.
        Value arguments(mac::Array{});
        std::string shown;
        for (const auto& argument : step.arguments) {
            arguments.append(argument);
            shown += argument + " ";
        }
        SCOPED_TRACE(shown);
        EXPECT_EQ(controller->launchCtlWithArguments(arguments), step.ok);
        EXPECT_EQ(job("com.tarvolk.updated").isDictionary(), step.loadedAfter);
    }
    // The refused remove must leave the helper's job in place.
    EXPECT_TRUE(helperJob().isDictionary());
}

TEST_F(ApplicationLaunchTest, TheHelpersChmodAndChownStayInsideTheRoot) {
    root_.writeFile("/private/tmp/a/file", "x");
    auto controller = SMJobBlessAppController::helperAppController();
    // Sends one tool run through the helper and gives back only whether it succeeded; the tool's
    // output is dropped.
    auto run = [&](const char* tool, std::vector<std::string> args) {
        Value arguments(mac::Array{});
        for (const auto& argument : args)
            arguments.append(argument);
        std::string out, err;
        return controller->launchElevatedTask(std::string(tool), std::nullopt, arguments, &out, &err);
    };
    // The recursive form is aimed at the folder and checked on the file in it.
    EXPECT_TRUE(run("/bin/chmod", {"-R", "700", "/private/tmp/a"}));
    EXPECT_EQ(mode("/private/tmp/a/file"), 0700u);
    // Symbolic modes change the bits that are there: 0700 with go+r gives 0744, and a-w then takes
    // away 0222 and leaves 0544.
    EXPECT_TRUE(run("/bin/chmod", {"go+r", "/private/tmp/a/file"}));
    EXPECT_EQ(mode("/private/tmp/a/file"), 0744u);
    EXPECT_TRUE(run("/bin/chmod", {"a-w", "/private/tmp/a/file"}));
    EXPECT_EQ(mode("/private/tmp/a/file"), 0544u);
    // This has to succeed whoever runs the test, including a user who could not really give files
    // to root.
    EXPECT_TRUE(run("/usr/sbin/chown", {"-R", "root:wheel", "/private/tmp/a"}));
    // Refused are set-id bits, as a number or as a letter, a symbolic mode with -R, an option
    // other than -R, a missing operand, a path that doesn't exist, a path that climbs out of the
    // root, and an owner with characters that don't belong in a name.
    const struct {
        const char* tool;
        std::vector<std::string> args;
    } refused[] = {
        {"/bin/chmod", {"4755", "/private/tmp/a/file"}},
        {"/bin/chmod", {"-R", "u+x", "/private/tmp/a"}},
        {"/bin/chmod", {"u+s", "/private/tmp/a/file"}},
        {"/bin/chmod", {"-f", "644", "/private/tmp/a/file"}},
        {"/bin/chmod", {"644", "/private/tmp/none"}},
        {"/bin/chmod", {"644", "/../etc/passwd"}},
        {"/bin/chmod", {"644"}},
        {"/usr/sbin/chown", {"root;rm", "/private/tmp/a"}},
        {"/usr/sbin/chown", {"root:wheel", "/private/tmp/none"}},
    };
    for (const auto& r : refused) {
        // The brackets are needed: the tool and the blank are both character pointers, which can't
        // be added until one side is a string.
        SCOPED_TRACE(r.tool + (" " + r.args[0]));
        EXPECT_FALSE(run(r.tool, r.args));
    }
    // Several refused calls named this file with another mode, so an unchanged 0544 shows that
    // they were turned down before anything was applied.
    EXPECT_EQ(mode("/private/tmp/a/file"), 0544u);
}

TEST_F(ApplicationLaunchTest, TouchingAPathSetsItsTimesToNow) {
    root_.writeFile("/private/tmp/stamp", "x");
    // A year back is far enough that the new time can't be mistaken for the old one. The
    // comparison leaves a day's margin, so coarse file times don't matter.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(root_.host("/private/tmp/stamp"), old);
    testsupport::AppLog log;
    EXPECT_TRUE(touchPath("/private/tmp/stamp"));
    EXPECT_GT(fs::last_write_time(root_.host("/private/tmp/stamp")), old + std::chrono::hours(24));
    EXPECT_TRUE(log.contains("touchPath: utimes succeeded in modifying the timestamp on '/private/tmp/stamp'"));

    // A missing path answers false, and the log carries the system's own text for the error.
    EXPECT_FALSE(touchPath("/private/tmp/none"));
    EXPECT_TRUE(log.contains("touchPath: utimes failed to modify the timestamp on '/private/tmp/none' with error "
                             "'No such file or directory'"));
}

TEST_F(ApplicationLaunchTest, TheBundleIsDequarantinedUnlessItIsReadOnly) {
    testsupport::AppLog log;
    DequarantineBundle();
    auto calls = mac::Journal::entries("HelperCommand");
    // Calling back() on an empty list is undefined, so the test stops here if the helper was never
    // called.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back()["Selector"].asString(), "DequarantineFolder:");
    EXPECT_EQ(calls.back()["Arguments"].at(0).asString(), simhelper::kBundle);
    EXPECT_TRUE(calls.back()["Result"].asBool());
    EXPECT_FALSE(log.contains("Couldn't dequarantine"));

    // Taking the write permission from Info.plist is enough for the bundle to count as read-only.
    // The helper is then not asked at all, which the cleared journal shows.
    fs::permissions(root_.host(std::string(simhelper::kBundle) + "/Contents/Info.plist"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    mac::Journal::clear();
    DequarantineBundle();
    EXPECT_TRUE(mac::Journal::entries("HelperCommand").empty());
    EXPECT_TRUE(log.contains("Bundle is read-only, skipping resource quarantine."));
}

TEST_F(ApplicationLaunchTest, TheCachedUpdateIsPreferablyRurarudAndNewerByVersion) {
    const std::string update = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Update/";
    testsupport::AppLog log;
    // With no update present the path still names Setup.app, so the path alone doesn't tell
    // whether an update exists; HasCachedUpdate has to be asked.
    EXPECT_EQ(GetCachedUpdateApplicationPath(), update + "Setup.app");
    EXPECT_FALSE(HasCachedUpdate());
    EXPECT_FALSE(log.contains("Found a cached update"));

    writeBundleVersion(update + "Setup.app", "1.1", "0.2");
    EXPECT_TRUE(HasCachedUpdate());
    EXPECT_TRUE(log.contains("Found a cached update at " + update + "Setup.app."));
    writeBundleVersion(update + "Rurarud.app", "1.0", "0.0");
    EXPECT_EQ(GetCachedUpdateApplicationPath(), update + "Rurarud.app");

    // The running bundle is 1.0 with a build number of another form: "1.0.0.0".
    ResetBundleVersionCache();
    // Equal versions are not newer, so an update that matches the running bundle isn't offered
    // again.
    EXPECT_FALSE(IsCachedUpdateNewer());
    EXPECT_TRUE(log.contains("My version 1.0.0.0 - Cached update's version 1.0.0.0"));
    for (const auto& [shortVersion, version, newer] :
         {std::tuple{"1.0", "0.1", true}, std::tuple{"2.0", "0.0", true}, std::tuple{"0.9", "9.9", false}}) {
        // The same Info.plist is rewritten in each round with no reset in between, so the update's
        // version has to be read from disk at every call.
        writeBundleVersion(update + "Rurarud.app", shortVersion, version);
        EXPECT_EQ(IsCachedUpdateNewer(), newer) << shortVersion << "." << version;
    }
}

} // namespace
