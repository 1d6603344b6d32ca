// The web view's navigation policy: files inside the view's web folder (not the state folder), judged where
// their links lead, given to the engine as web-folder URLs; http(s) only to destinations the gate maps, loopback
// included; every refusal journalled without the URL's credentials.

#include "mac/WebNavigationPolicy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mac/Journal.h"
#include "mac/UrlParts.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"

namespace {

using Origin = mac::WebNavigationPolicy::Origin;

TEST(WebNavigationPolicy, FilesOfTheWebFolderAndMappedDestinationsOnly) {
    testsupport::TempRoot root;
    root.writeFile("/Library/Pages/page.html", "<html></html>");
    root.writeFile("/Library/Other/other.html", "<html></html>");
    const std::filesystem::path outside = root.path().parent_path() / (root.path().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    std::filesystem::create_symlink(outside, root.host("/Library/Pages/Out"));
    // Links inside the web folder that lead out of it: beside it, into the state folder (directly or through
    // another link), up to its parent.
    std::filesystem::create_symlink("../Other", root.host("/Library/Pages/beside"));
    std::filesystem::create_symlink("../../.sim", root.host("/Library/Pages/st"));
    std::filesystem::create_symlink("st/world.plist", root.host("/Library/Pages/world"));
    std::filesystem::create_symlink("..", root.host("/Library/Pages/up"));
    mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"maker.test:80", "127.0.0.9:41000"},
                                                                   {"127.0.0.3:8080", "127.0.0.9:41001"}}));
    const std::string pages = "/Library/Pages";
    const std::string page = "web-folder:///Library/Pages/page.html";

    const struct {
        const char* name;
        std::string url;
        Origin origin;
        std::string webFolder;
        bool allowed;
        std::string loadURL; // or a piece of the reason
        std::string connectTo;
    } cases[] = {
        {"a page by its Mac path", "file:///Library/Pages/page.html", Origin::Program, pages, true, page, ""},
        {"a page by its web-folder URL, from a page", page, Origin::Page, pages, true, page, ""},
        {"the web folder given with a slash", "file:///Library/Pages/page.html", Origin::Program, pages + "/", true,
         page, ""},
        {"a missing file inside the web folder", "file:///Library/Pages/none.html", Origin::Program, pages, true,
         "web-folder:///Library/Pages/none.html", ""},
        {"a name to escape", "file:///Library/Pages/a%20b.html", Origin::Program, pages, true,
         "web-folder:///Library/Pages/a%20b.html", ""},
        {"a view without a web folder", "file:///Library/Pages/page.html", Origin::Program, "", false, "no web folder",
         ""},
        {"a file beside the web folder", "file:///Library/Other/other.html", Origin::Program, pages, false,
         "outside the web folder", ""},
        {"a file beside the web folder, from a page", "web-folder:///Library/Other/other.html", Origin::Page, pages,
         false, "outside the web folder", ""},
        {"dot segments out of the web folder", "web-folder:///Library/Pages/../Other/other.html", Origin::Page, pages,
         false, "outside the web folder", ""},
        {"encoded dot segments out of the web folder", "web-folder:///Library/Pages/%2e%2e/Other/other.html",
         Origin::Page, pages, false, "outside the web folder", ""},
        {"climbing above the top", "file:///Library/../../../etc/passwd", Origin::Program, pages, false,
         "outside the web folder", ""},
        {"the web folder itself", "web-folder:///Library/Pages", Origin::Page, pages, false, "outside", ""},
        {"a link beside the web folder", "web-folder:///Library/Pages/beside/other.html", Origin::Page, pages, false,
         "outside the web folder", ""},
        {"a link out of the root", "file:///Library/Pages/Out/page.html", Origin::Program, pages, false, "outside", ""},
        {"a link into the state folder", "web-folder:///Library/Pages/st/world.plist", Origin::Page, pages, false,
         "outside", ""},
        {"a link to a link into the state folder", "file:///Library/Pages/world", Origin::Program, pages, false,
         "outside", ""},
        {"the state folder as the web folder", "file:///.sim/world.plist", Origin::Program, "/.sim", false,
         "state folder", ""},
        {"a link that climbs and comes back", "file:///Library/Pages/up/Pages/page.html", Origin::Program, pages, true,
         "web-folder:///Library/Pages/up/Pages/page.html", ""},
        {"a file URL from a page", "file:///Library/Pages/page.html", Origin::Page, pages, false, "from a page", ""},
        {"a host file, from a page", mac::fileURLForPath(root.host("/Library/Pages/page.html").string()), Origin::Page,
         pages, false, "from a page", ""},
        {"a file on another host", "file://fileserver/share/page.html", Origin::Program, pages, false, "", ""},
        {"a web-folder URL on another host", "web-folder://fileserver/Library/Pages/page.html", Origin::Page, pages,
         false, "another host", ""},
        {"a mapped name", "http://maker.test/support", Origin::Program, "", true, "http://maker.test/support",
         "127.0.0.9:41000"},
        {"a mapped loopback address", "http://127.0.0.3:8080/help", Origin::Page, "", true,
         "http://127.0.0.3:8080/help", "127.0.0.9:41001"},
        {"loopback the gate does not map", "http://127.0.0.1:8080/help.html", Origin::Program, "", false,
         "not a destination the gate maps", ""},
        {"a mapped endpoint by its own address", "http://127.0.0.9:41000/", Origin::Page, "", false,
         "not a destination the gate maps", ""},
        {"loopback https, from a page", "https://127.0.0.2/", Origin::Page, "", false,
         "not a destination the gate maps", ""},
        {"localhost", "http://localhost:8080/", Origin::Page, "", false, "neither", ""},
        {"a public address", "http://93.184.216.34/", Origin::Program, "", false, "neither", ""},
        {"a public name", "https://www.example.com/", Origin::Page, "", false, "neither", ""},
        {"a private address with credentials", "http://user:secret@10.0.0.1/", Origin::Program, "", false, "neither",
         ""},
        {"another scheme to loopback", "ftp://127.0.0.1/file", Origin::Program, "", false, "scheme", ""},
        {"script", "javascript:alert(1)", Origin::Page, "", false, "", ""},
        {"not a URL", "page.html", Origin::Program, pages, false, "not a URL", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Journal::clear();
        const mac::WebNavigation navigation = mac::WebNavigationPolicy::decide(c.url, c.origin, c.webFolder);
        EXPECT_EQ(navigation.allowed, c.allowed) << navigation.reason;
        const std::vector<mac::Value> refusals = mac::Journal::entries(mac::kWebNavigationRefusedJournalKind);
        if (c.allowed) {
            EXPECT_EQ(navigation.loadURL, c.loadURL);
            EXPECT_EQ(navigation.connectTo, c.connectTo);
            if (c.connectTo.empty())
                EXPECT_EQ(navigation.hostPath, std::filesystem::weakly_canonical(root.host(*mac::pathForFileURL(
                                                   "file" + c.loadURL.substr(c.loadURL.find(':'))))));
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
