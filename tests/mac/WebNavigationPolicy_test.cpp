// The web view's navigation policy: files inside the platform root (not its state folder), http(s) to
// loopback or to a destination the gate maps; every refusal journalled without the URL's credentials.

#include "mac/WebNavigationPolicy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mac/Journal.h"
#include "mac/UrlParts.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"

namespace {

using Origin = mac::WebNavigationPolicy::Origin;

TEST(WebNavigationPolicy, FilesInsideTheRootAndLoopbackOnly) {
    testsupport::TempRoot root;
    root.writeFile("/Library/Pages/page.html", "<html></html>");
    const std::filesystem::path outside = root.path().parent_path() / (root.path().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    std::filesystem::create_symlink(outside, root.host("/Library/Out"));
    // Links inside the root that lead into the state folder, directly or through another link.
    std::filesystem::create_symlink("../../.sim", root.host("/Library/Pages/st"));
    std::filesystem::create_symlink("Pages/st/world.plist", root.host("/Library/world"));
    std::filesystem::create_symlink("..", root.host("/Library/Pages/up"));
    mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"maker.test:80", "127.0.0.9:41000"}}));
    const std::string page = mac::fileURLForPath(root.host("/Library/Pages/page.html").string());
    const std::string hostFolder = mac::fileURLForPath(root.path().string());

    const struct {
        const char* name;
        std::string url;
        Origin origin;
        bool allowed;
        std::string loadURL; // or a piece of the reason
        std::string connectTo;
    } cases[] = {
        {"a page by its Mac path", "file:///Library/Pages/page.html", Origin::Program, true, page, ""},
        {"a page by its host path, from a page", page, Origin::Page, true, page, ""},
        {"a missing file inside the root", "file:///Library/Pages/none.html", Origin::Program, true,
         mac::fileURLForPath(root.host("/Library/Pages/none.html").string()), ""},
        // Dot segments end at the top of the URL's path, which is the top of the root.
        {"climbing above the top", "file:///Library/../../../etc/passwd", Origin::Program, true,
         mac::fileURLForPath(root.host("/etc/passwd").string()), ""},
        {"a link out of the root", "file:///Library/Out/page.html", Origin::Program, false, "outside", ""},
        {"the world's state folder", "file:///.sim/world.plist", Origin::Program, false, "state folder", ""},
        {"the state folder itself", "file:///.sim", Origin::Program, false, "state folder", ""},
        {"the state folder through a link", "file:///Library/Pages/st/world.plist", Origin::Program, false,
         "state folder", ""},
        {"the state folder's own link", "file:///Library/Pages/st", Origin::Program, false, "state folder", ""},
        {"a link to a link into the state folder", "file:///Library/world", Origin::Program, false, "state folder", ""},
        {"the state folder through a link, from a page",
         mac::fileURLForPath(root.host("/Library/Pages/st/journal").string()), Origin::Page, false, "state folder", ""},
        {"a link that climbs and stays outside the state folder", "file:///Library/Pages/up/Pages/page.html",
         Origin::Program, true, mac::fileURLForPath(root.host("/Library/Pages/up/Pages/page.html").string()), ""},
        {"a host file outside the root, from a page", "file:///etc/passwd", Origin::Page, false, "outside", ""},
        {"a file on another host", "file://fileserver/share/page.html", Origin::Program, false, "", ""},
        {"loopback http", "http://127.0.0.1:8080/help.html", Origin::Program, true, "http://127.0.0.1:8080/help.html",
         ""},
        {"loopback https", "https://127.0.0.2/", Origin::Page, true, "https://127.0.0.2/", ""},
        {"a mapped name", "http://maker.test/support", Origin::Program, true, "http://maker.test/support",
         "127.0.0.9:41000"},
        {"a public address", "http://93.184.216.34/", Origin::Program, false, "neither", ""},
        {"a public name", "https://www.example.com/", Origin::Page, false, "neither", ""},
        {"a private address with credentials", "http://user:secret@10.0.0.1/", Origin::Program, false, "neither", ""},
        {"another scheme to loopback", "ftp://127.0.0.1/file", Origin::Program, false, "scheme", ""},
        {"script", "javascript:alert(1)", Origin::Page, false, "", ""},
        {"not a URL", "page.html", Origin::Program, false, "not a URL", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Journal::clear();
        const mac::WebNavigation navigation = mac::WebNavigationPolicy::decide(c.url, c.origin);
        EXPECT_EQ(navigation.allowed, c.allowed) << navigation.reason;
        const std::vector<mac::Value> refusals = mac::Journal::entries(mac::kWebNavigationRefusedJournalKind);
        if (c.allowed) {
            EXPECT_EQ(navigation.loadURL, c.loadURL);
            EXPECT_EQ(navigation.connectTo, c.connectTo);
            EXPECT_TRUE(refusals.empty());
            continue;
        }
        EXPECT_TRUE(navigation.loadURL.empty());
        EXPECT_NE(navigation.reason.find(c.loadURL), std::string::npos) << "reason: " << navigation.reason;
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0]["Reason"].asString(), navigation.reason);
        EXPECT_EQ(refusals[0]["URL"].asString().find("secret"), std::string::npos);
        EXPECT_FALSE(refusals[0]["URL"].asString().empty());
    }
    std::filesystem::remove_all(outside);
}

} // namespace
