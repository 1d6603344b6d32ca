// What the question pages share: the trimming of typed text, the same white space as the shims'
// TrimWhitespaceW, every other character (non-ASCII spaces among them) kept as typed; Next left to the
// wizard without a running worker.
#include "app/pages/WorkerAnswerSupport.h"

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/ChangeInstalledToolAssociationPageState.h"
#include "app/pages/EditGeneratedSettingsPageState.h"
#include "app/pages/UpdateSettingsPageState.h"
#include "app/pages/WrongSSIDOrPasswordPageState.h"
#include "platform/shims/SetupShims.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

namespace {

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

} // namespace
