#include "mac/Workspace.h"

#include "mac/Journal.h"
#include "mac/OwnedExecutable.h"
#include "mac/Value.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"

#include <sys/wait.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

TEST(Workspace, AnOpenedURLIsRecordedAndATextThatIsNoURLIsRefused) {
    testsupport::TempRoot root;
    root.writeFile("/Library/Documentation/Read Me.html", "<html/>");
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://192.168.0.1/", true},
        {"https://support.tarvolk.lan/support/Vd51?lcid=1033?lcid=1033", true},
        {"HTTP://user@redir.tarvolk.lan:8080/redir/a%20b#top", true},
        {"mailto:help@tarvolk.lan", true},
        {"file:///Library/Documentation/Read%20Me.html", true},
        {"file://localhost/Library/Documentation/Read%20Me.html", true},
        {"file:///Library/Documentation/Missing.html", false},
        {"file://elsewhere/Library/Documentation/Read%20Me.html", false},
        {"", false},
        {"192.168.0.1", false},
        {"http://", false},
        {"http:/192.168.0.1/", false},
        {"http://:80/", false},
        {"http://192.168.0.1/a page", false},
        {"http://192.168.0.1/%zz", false},
        {"http://192.168.0.1/%2", false},
        {"1http://host/", false},
        {"ht tp://host/", false},
        {"http://host/\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        mac::Journal::clear();
        EXPECT_EQ(mac::Workspace::openURL(c.url), c.opens);
        const auto opened = mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind);
        ASSERT_EQ(opened.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(opened[0]["URL"].asString(), c.url);
        }
    }
}

TEST(Workspace, AFileOpensOnlyWhenItExists) {
    testsupport::TempRoot root;
    root.writeFile("/Library/Application Support/Tarvolk/Tarvolk Rurarud/Temp/faq.html", "<html/>");
    mac::Journal::clear();
    EXPECT_TRUE(mac::Workspace::openFile("/Library/Application Support/Tarvolk/Tarvolk Rurarud/Temp/faq.html"));
    EXPECT_FALSE(mac::Workspace::openFile("/Library/Application Support/Tarvolk/Tarvolk Rurarud/Temp/none.html"));
    EXPECT_FALSE(mac::Workspace::openFile("relative/faq.html"));
    EXPECT_FALSE(mac::Workspace::openFile("/../outside"));
    const auto opened = mac::Journal::entries(mac::kWorkspaceOpenFileJournalKind);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["Path"].asString(), "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Temp/faq.html");
}

} // namespace

namespace {

TEST(Workspace, AnApplicationIsLaunchedOnlyWhenItExists) {
    testsupport::TempRoot root;
    root.writeFile("/Applications/Tarvolk Rurarud.app/Contents/MacOS/Lantrove", "#!/bin/sh\n");
    mac::Journal::clear();
    EXPECT_TRUE(mac::Workspace::launchApplication("/Applications/Tarvolk Rurarud.app/Contents/MacOS/Lantrove"));
    EXPECT_TRUE(mac::Workspace::launchApplication("/Applications/Tarvolk Rurarud.app"));
    for (const char* missing : {"/Applications/Zorva Rurarud.app", "Applications/Tarvolk Rurarud.app", "", "/../x"})
        EXPECT_FALSE(mac::Workspace::launchApplication(missing)) << missing;
    const auto launched = mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind);
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0]["Path"].asString(), "/Applications/Tarvolk Rurarud.app/Contents/MacOS/Lantrove");
    EXPECT_EQ(launched[1]["Path"].asString(), "/Applications/Tarvolk Rurarud.app");
    EXPECT_TRUE(mac::Journal::entries(mac::kWorkspaceOpenFileJournalKind).empty());
}

} // namespace

namespace {

// Waits for a launched child of this process; its exit status, or -1 when it did not end normally.
int exitStatusOfLaunched(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Workspace, AWorldThatStartsApplicationsRunsTheBundlesExecutableWithTheBundleAsItsMainBundle) {
    testsupport::TempRoot root;
    mac::WorldState::write(mac::kWorkspaceWorldDocument, mac::Value::dictionary({{"StartsApplications", true}}));
    const std::string bundle = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Update/Rurarud.app";
    std::filesystem::create_directories(root.host(bundle + "/Contents"));
    ASSERT_TRUE(mac::writePlistFile(root.host(bundle + "/Contents/Info.plist"),
                                    mac::Value::dictionary({{"CFBundleExecutable", "Updater"}})));
    // The program says which bundle it runs as, and ends with a status of its own.
    const std::string script = "#!/bin/sh\nprintf '%s' \"$RS_MAIN_BUNDLE\" > \"$RS_PLATFORM_ROOT/private/tmp/ran\"\n"
                               "exit 3\n";
    for (const char* program : {"/Contents/MacOS/Updater", "/Contents/MacOS/Lantrove"}) {
        root.writeFile(bundle + program, script);
        std::filesystem::permissions(root.host(bundle + program), std::filesystem::perms::owner_all);
    }
    root.writeFile("/Applications/Notes.txt", "not a program");
    const struct {
        std::string path;
        bool starts;
    } cases[] = {
        {bundle, true},
        {bundle + "/Contents/MacOS/Lantrove", true},
        {"/Applications/Notes.txt", false},
        {"/Applications/Missing.app", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        mac::Journal::clear();
        std::filesystem::remove(root.host("/private/tmp/ran"));
        EXPECT_EQ(mac::Workspace::launchApplication(c.path), c.starts);
        const auto launched = mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind);
        ASSERT_EQ(launched.size(), c.starts ? 1u : 0u);
        if (!c.starts)
            continue;
        EXPECT_EQ(launched[0]["Path"].asString(), c.path);
        const auto pid = static_cast<pid_t>(launched[0]["ProcessIdentifier"].asInteger(0));
        ASSERT_GT(pid, 0);
        EXPECT_EQ(exitStatusOfLaunched(pid), 3);
        EXPECT_EQ(root.readFile("/private/tmp/ran"), bundle);
    }
}

// A world that starts applications opens web addresses and file URLs in its browser, which is given the
// address; other schemes are only recorded, and a browser that cannot be started refuses the address.
TEST(Workspace, AWorldsBrowserIsStartedWithTheWebAddressesAndFileURLsItOpens) {
    testsupport::TempRoot root;
    const std::string browser = "/Applications/Web Browser.app";
    mac::WorldState::write(mac::kWorkspaceWorldDocument,
                           mac::Value::dictionary({{"StartsApplications", true}, {"Browser", browser}}));
    std::filesystem::create_directories(root.host(browser + "/Contents"));
    ASSERT_TRUE(mac::writePlistFile(root.host(browser + "/Contents/Info.plist"),
                                    mac::Value::dictionary({{"CFBundleExecutable", "Web Browser"}})));
    // The browser says which bundle it runs as and what it was given.
    root.writeExecutable(browser + "/Contents/MacOS/Web Browser",
                         "printf '%s %s' \"$RS_MAIN_BUNDLE\" \"$*\" > \"$RS_PLATFORM_ROOT/private/tmp/asked\"\n");
    root.writeFile("/Library/Documentation/Read Me.html", "<html/>");
    const struct {
        std::string url;
        bool inTheBrowser;
    } cases[] = {
        {"https://support.tarvolk.lan/support/Vd51?lcid=1033", true},
        {"HTTP://192.168.0.1/", true},
        {"file:///Library/Documentation/Read%20Me.html", true},
        {"mailto:help@tarvolk.lan", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        mac::Journal::clear();
        std::filesystem::remove(root.host("/private/tmp/asked"));
        EXPECT_TRUE(mac::Workspace::openURL(c.url));
        const auto opened = mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0]["URL"].asString(), c.url);
        if (!c.inTheBrowser) {
            EXPECT_FALSE(opened[0].contains("ProcessIdentifier"));
            continue;
        }
        EXPECT_EQ(opened[0]["Application"].asString(), browser);
        const auto pid = static_cast<pid_t>(opened[0]["ProcessIdentifier"].asInteger(0));
        ASSERT_GT(pid, 0);
        EXPECT_EQ(exitStatusOfLaunched(pid), 0);
        EXPECT_EQ(root.readFile("/private/tmp/asked"), browser + " " + c.url);
    }
    EXPECT_FALSE(std::filesystem::exists(root.host("/private/tmp/asked"))) << "mail is no browser's";

    // A browser the world names but does not hold opens nothing, and nothing is recorded.
    mac::WorldState::write(
        mac::kWorkspaceWorldDocument,
        mac::Value::dictionary({{"StartsApplications", true}, {"Browser", "/Applications/Gone.app"}}));
    mac::Journal::clear();
    EXPECT_FALSE(mac::Workspace::openURL("http://192.168.0.1/"));
    EXPECT_TRUE(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).empty());
}

} // namespace

namespace {

// The installed tool is checked for its owner and started from the file that was looked at: a file put in
// its place after the check never runs.
TEST(Workspace, AnOwnedExecutableStartsFromTheFileThatWasChecked) {
    testsupport::TempRoot root;
    mac::WorldState::write(mac::kWorkspaceWorldDocument, mac::Value::dictionary({{"StartsApplications", true}}));
    const std::string bundle = "/Applications/Tarvolk Rurarud.app";
    const std::string tool = bundle + "/Contents/MacOS/Lantrove";
    const auto script = [](const char* says) {
        return std::string("#!/bin/sh\nprintf '%s %s' ") + says +
               " \"$RS_MAIN_BUNDLE\" > \"$RS_PLATFORM_ROOT/private/tmp/ran\"\n";
    };
    root.writeFile(tool, script("checked"));
    root.writeFile(tool + ".other", script("swapped"));
    for (const std::string& program : {tool, tool + ".other"})
        std::filesystem::permissions(root.host(program), std::filesystem::perms(0755));
    std::string why;
    const auto checked = mac::OpenOwnedExecutable(tool, &why);
    ASSERT_TRUE(checked) << why;
    EXPECT_EQ(checked->bundlePath, bundle);
    std::filesystem::rename(root.host(tool + ".other"), root.host(tool));

    mac::Journal::clear();
    ASSERT_TRUE(mac::Workspace::launchOwnedExecutable(*checked));
    const auto launched = mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]["Path"].asString(), tool);
    const auto pid = static_cast<pid_t>(launched[0]["ProcessIdentifier"].asInteger(0));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitStatusOfLaunched(pid), 0);
    EXPECT_EQ(root.readFile("/private/tmp/ran"), "checked " + bundle);

    // Outside a bundle's Contents/MacOS there is nothing to check it by.
    root.writeFile("/Applications/Lantrove", script("loose"));
    EXPECT_FALSE(mac::OpenOwnedExecutable("/Applications/Lantrove", &why));
    EXPECT_NE(why.find("is not the executable of a bundle"), std::string::npos) << why;
}

} // namespace
