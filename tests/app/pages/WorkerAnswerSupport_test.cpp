// What the question pages share: the trimming of typed text, the same white space as the shims'
// TrimWhitespaceW, every other character (non-ASCII spaces among them) kept as typed; Next left to the
// wizard without a running worker; the customer-support link on every question page.
#include "app/pages/WorkerAnswerSupport.h"

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/ChangeInstalledToolAssociationPageState.h"
#include "app/pages/EditGeneratedSettingsPageState.h"
#include "app/pages/MultipleHotspotSSIDsFoundPageState.h"
#include "app/pages/PPPOECredentialsPageState.h"
#include "app/pages/UpdateSettingsPageState.h"
#include "app/pages/WrongAdminPasswordPageState.h"
#include "app/pages/WrongSSIDOrPasswordPageState.h"
#include "platform/shims/SetupShims.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

namespace {

using pagetest::QuestionPageTest;
using pagetest::WirelessPages;

TEST(WorkerAnswerSupport, TypedTextIsTrimmedOfTheShimsWhiteSpaceOnly) {
    const struct {
        std::string typed, trimmed;
    } cases[] = {
        {"", ""},
        {"castle", "castle"},
        {" \t\n\v\f\rcastle 9 \r\n", "castle 9"},
        {"  \t ", ""},
        {" Gr\xC3\xBC\xC3\x9F dich\t", "Gr\xC3\xBC\xC3\x9F dich"},
        {"\xC2\xA0no-break\xC2\xA0", "\xC2\xA0no-break\xC2\xA0"},            // U+00A0 stays
        {"\xE3\x80\x80ideographic ", "\xE3\x80\x80ideographic"},             // U+3000 stays
        {" \xC2\x85next line\xE2\x80\xA8", "\xC2\x85next line\xE2\x80\xA8"}, // U+0085, U+2028 stay
        {"\xF0\x9F\x94\x91 key \n", "\xF0\x9F\x94\x91 key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(setuppages::trimmedText(c.typed), c.trimmed);
        // The shims' trimming of the same text, through the wide form.
        bool ok = true;
        std::wstring wide = text::utf8ToWide(c.typed, &ok);
        ASSERT_TRUE(ok);
        TrimWhitespaceW(&wide);
        EXPECT_EQ(text::wideToUtf8(wide), c.trimmed);
    }
}

// Without a running worker nobody waits for the answer: Next goes on to the wizard and nothing shows
// "working".
TEST_F(WirelessPages, NextWithoutAWorkerIsLeftToTheWizardOnEveryPage) {
    auto generated = makePage<EditGeneratedSettingsPageState>("EditGeneratedSettingsPage");
    auto wrong = makePage<WrongSSIDOrPasswordPageState>("WrongSSIDOrPasswordPage");
    auto update = makePage<UpdateSettingsPageState>("UpdateSettingsPage");
    auto install = makePage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPage");
    const std::vector<std::pair<const char*, std::shared_ptr<SetupWizardState>>> pages = {
        {"generated", generated}, {"wrong", wrong}, {"update", update}, {"install", install}};
    for (const auto& [label, page] : pages) {
        SCOPED_TRACE(label);
        page->initializeUI();
        EXPECT_FALSE(page->handleControlHit(wizard_->actionButton()));
        EXPECT_EQ(globalBinding("Working"), "false");
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled") == "false", page == generated || page == wrong);
    }
}

TEST_F(QuestionPageTest, EveryQuestionPageOpensCustomerSupport) {
    const std::vector<std::shared_ptr<SetupWizardState>> pages = {
        makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage"),
        makePage<PPPOECredentialsPageState>("PPPOECredentialsPage"),
        makePage<MultipleHotspotSSIDsFoundPageState>("MultipleHotspotSSIDsFoundPage")};
    for (const auto& page : pages) {
        SCOPED_TRACE(page->stateIdentifier());
        host->sheets.clear();
        auto link = page->findStateElementWithId("ShowCustomerSupport");
        ASSERT_TRUE(link);
        EXPECT_TRUE(page->handleControlHit(link));
        EXPECT_EQ(host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
    }
}

TEST_F(WirelessPages, EveryPageOpensCustomerSupport) {
    const std::vector<std::shared_ptr<SetupWizardState>> pages = {
        makePage<EditGeneratedSettingsPageState>("EditGeneratedSettingsPage"),
        makePage<WrongSSIDOrPasswordPageState>("WrongSSIDOrPasswordPage"),
        makePage<UpdateSettingsPageState>("UpdateSettingsPage"),
        makePage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPage")};
    for (const auto& page : pages) {
        SCOPED_TRACE(page->stateIdentifier());
        host->sheets.clear();
        auto link = page->findStateElementWithId("ShowCustomerSupport");
        ASSERT_TRUE(link);
        EXPECT_TRUE(page->handleControlHit(link));
        EXPECT_EQ(host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
    }
}

} // namespace
