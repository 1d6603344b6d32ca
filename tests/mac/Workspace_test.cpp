#include "mac/Workspace.h"

#include "mac/Journal.h"
#include "support/TempRoot.h"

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
