// The shipped texts as the display breaks them into lines: a rule that lists characters keeps the list on one line
// at every width a page may give it, in each language, so no line holds a stray "<" or "or >." of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "guirobot/XvfbDisplay.h"
#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Backend.h"
#include "mac/appkit/Font.h"
#include "macgtk/GtkBackend.h"
#include "platform/xml/DyvFile.h"
#include "text/Utf8.h"

namespace {

// The network page's rule for names and passwords, shown in the page's small text.
constexpr unsigned kPasswordRuleString = 11424;
constexpr double kRuleFontSize = 11;

class ShippedTextsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!macgtk::test::XvfbDisplay::ensure())
            GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
        mac::Backend::setCurrent(std::make_shared<macgtk::GtkBackend>());
    }
    void TearDown() override { mac::Backend::setCurrent(nullptr); }
};

TEST_P(ShippedTextsTest, TheRulesListOfCharactersStaysOnOneLine) {
    const std::filesystem::path table =
        std::filesystem::path(RS_SOURCE_RESOURCES) / "lcid" / GetParam() / "resource_strings.dyv";
    std::ifstream file(table, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::shared_ptr<DyvFile> strings = DyvFile::initWithDyvData(bytes);
    ASSERT_TRUE(strings) << table;
    const std::optional<std::string> rule = strings->localizedStringForID(kPasswordRuleString);
    ASSERT_TRUE(rule);
    // Code points, as the lines count their characters.
    const std::wstring characters = text::utf8ToWide(*rule);
    const std::size_t first = characters.find_first_of(L"/<>");
    const std::size_t last = characters.find_last_of(L"/<>");
    ASSERT_NE(first, std::wstring::npos);
    mac::TextAttributes attributes;
    attributes.font = mac::Font::systemFontOfSize(kRuleFontSize);
    const mac::AttributedString text(*rule, attributes);
    // From a narrow sheet to the widest page.
    for (float width = 240; width <= 720; width += 2) {
        const mac::TextLines laid = mac::Backend::current().layoutText(text, width);
        for (const mac::TextLine& line : laid.lines) {
            const std::size_t start = line.characters.location, end = start + line.characters.length;
            const bool holdsFirst = first >= start && first < end, holdsLast = last >= start && last < end;
            ASSERT_EQ(holdsFirst, holdsLast) << "at a width of " << width << " a line ends inside the list: " << *rule;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedTextsTest, ::testing::Values("1033", "1031", "1037"),
                         [](const auto& info) { return std::string("lcid") + info.param; });

} // namespace
