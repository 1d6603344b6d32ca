// Redirect-URL templates and the pages opened in the browser, with the stored language appended.

#include "services/RedirectURLs.h"

#include "mac/Journal.h"
#include "mac/Workspace.h"
#include "services/HSStoredPreferences.h"
#include "support/AppLog.h"
#include "support/HelperFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Covers three steps of building a redirect page's address: filling in a template, adding the
// stored language and opening the result, and choosing the support site for a model. Expansion and
// site choice are tested as plain string functions. Opening runs on the helper fixture, because
// the language comes from the stored preferences, and its result is read back from the journal of
// opened URLs. The shared preferences and the journal outlive a single test, so the fixture resets
// both before each one.
TEST(RedirectURLTemplates, ExpandEveryPlaceholderLiterallyAndTheLanguageOnlyWhenGiven) {
    // The expanded strings below spell this token out, so a different token would make those rows
    // fail too.
    EXPECT_EQ(GetBuildTypeToken(), "kqm");
    const struct {
        const char* urlTemplate;
        // With 0 the {lcid} placeholder stays in the text, as the second row shows. The -1 row has
        // no {lcid}, so it fixes nothing about negative values.
        std::int32_t lcid;
        const char* expanded;
    } cases[] = {
        {"http://{redirdomain}/redir/updates?lcid={lcid}&bt={bt}", 1033,
         "http://redir.tarvolk.lan/redir/updates?lcid=1033&bt=kqm"},
        {"http://{redirdomain}/redir/updates?lcid={lcid}&bt={bt}", 0,
         "http://redir.tarvolk.lan/redir/updates?lcid={lcid}&bt=kqm"},
        {"{lcid}/{lcid}/{bt}{bt}", 3084, "3084/3084/kqmkqm"},
        {"http://{REDIRDOMAIN}/{Lcid}/{bt/{lcid", 1033, "http://{REDIRDOMAIN}/{Lcid}/{bt/{lcid"},
        {"{redirdomain}{redirdomain}", -1, "redir.tarvolk.lanredir.tarvolk.lan"},
        {"{{lcid}}", 7, "{7}"},
        {"", 1033, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.urlTemplate);
        // Names match by exact case and need their closing brace. In "{{lcid}}" with 7 only the
        // inner "{lcid}" is replaced, which leaves "{7}".
        EXPECT_EQ(ExpandRedirectURL(c.urlTemplate, c.lcid), c.expanded);
    }
}

// Opening needs the stored preferences, which are read through the helper stand-in.
class OpenRedirectURLTest : public simhelper::SharedHelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        // A fatal assertion in the base SetUp ends only that function, so without this check the
        // lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        HSStoredPreferences::resetSharedPreferences();
        connectedController();
        // Cleared last, so that nothing journalled during the set-up counts as opened by the test.
        mac::Journal::clear();
    }
    void TearDown() override {
        // The preferences are read through the helper, so they are dropped while the fixture still
        // stands.
        HSStoredPreferences::resetSharedPreferences();
        HelperFixture::TearDown();
    }
    std::vector<std::string> opened() const {
        std::vector<std::string> urls;
        for (const auto& entry : mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind))
            urls.push_back(entry["URL"].asString());
        return urls;
    }
};

TEST_F(OpenRedirectURLTest, TheStoredLanguageIsAppendedEvenAfterAQuery) {
    const struct {
        const char* name;
        std::function<bool()> open;
        const char* url;
    } cases[] = {
        {"plain", [] { return OpenRedirectURL("http://{redirdomain}/redir/x"); },
         "http://redir.tarvolk.lan/redir/x?lcid=0"},
        {"query", [] { return OpenRedirectURL("http://{redirdomain}/redir/x?a=1"); },
         "http://redir.tarvolk.lan/redir/x?a=1?lcid=0"},
        {"wide", [] { return OpenRedirectURLWide(L"http://{redirdomain}/redir/w"); },
         "http://redir.tarvolk.lan/redir/w?lcid=0"},
        {"printer", [] { return OpenWirelessPrinterSupportPage(); },
         "http://redir.tarvolk.lan/redir/support/fenro/lantrove/wirelessprinter?lcid=0"},
        {"registration", [] { return OpenProductRegistrationPage(); },
         "http://redir.tarvolk.lan/redir/fenro/lantrove/productregistration?lcid=0"},
        {"support", [] { return OpenSupportURL(std::string("Vd52")); },
         "http://vd.support.tarvolk.lan/support/Vd52?lcid=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Journal::clear();
        EXPECT_TRUE(c.open());
        // Comparing the whole list also proves that one call opens exactly one URL.
        EXPECT_EQ(opened(), std::vector<std::string>{c.url});
    }

    HSStoredPreferences::storedPreferences()->setLanguagePreference(1036);
    // Resetting after the store makes the next call fetch 1036 from the stored preferences, not
    // from the object it was set on.
    HSStoredPreferences::resetSharedPreferences();
    mac::Journal::clear();
    EXPECT_TRUE(OpenSupportURL(std::nullopt));
    EXPECT_EQ(opened(), std::vector<std::string>{"http://support.tarvolk.lan/support?lcid=1036"});
}

TEST_F(OpenRedirectURLTest, ARefusedURLIsLoggedAndAnsweredFalse) {
    testsupport::AppLog log;
    // The three are refused for a space, for a missing scheme and host, and for braces: opening
    // never fills {lcid}, it only appends the language.
    for (const char* url : {"http://{redirdomain}/redir/a page", "redir/relative", "http://{redirdomain}/{lcid}"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(OpenRedirectURL(url));
    }
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(log.contains("Ravozuz failed to open URL = http://redir.tarvolk.lan/redir/a page?lcid=0"));
    EXPECT_TRUE(log.contains("Ravozuz failed to open URL = http://redir.tarvolk.lan/{lcid}?lcid=0"));
    // A model name goes into the address unescaped, so its space gets the URL refused like the
    // first one above.
    EXPECT_FALSE(OpenSupportURL(std::string("Rq 230")));
}

// An empty model counts as no model, and the family is matched by case: "Vd51" goes to the vd
// site, "vd51" to the general one.
TEST(SupportURLs, TheMainstreamFamilyHasItsOwnSite) {
    const struct {
        std::optional<std::string> model;
        const char* url;
    } cases[] = {
        {std::nullopt, "http://support.tarvolk.lan/support"},   {"", "http://support.tarvolk.lan/support"},
        {"Vd51", "http://vd.support.tarvolk.lan/support/Vd51"}, {"Vd52", "http://vd.support.tarvolk.lan/support/Vd52"},
        {"vd51", "http://support.tarvolk.lan/support/vd51"},    {"Rq230", "http://support.tarvolk.lan/support/Rq230"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.value_or("(none)"));
        EXPECT_EQ(GetSupportURL(c.model), c.url);
    }
}

} // namespace
