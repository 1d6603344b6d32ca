// The XML document tree and the XPath forms the screen-review file is read with; anything outside them is
// refused rather than guessed at.

#include "mac/XmlDocument.h"

#include <gtest/gtest.h>

namespace {

const char* const kReviewDocument = R"(<ShowAll>
  <StringTableEntry Name="Greeting" StringTableId="12"/>
  <Item Name="Welcome" ResourceId="Welcome.zinq">
    <State Name="Plain"><SetPage PageId="WelcomePane"/><SetProperty TargetId="A" Property="Visible" Value="true"/></State>
    <State Name="Sheet"><AddSubItem SubItem="Ask.zinq" ContainerId="PopupContainer"/><SetPage/></State>
  </Item>
  <Item Name="Finish" ResourceId="Finish.zinq"/>
  <SubItem ResourceId="Ask.zinq"><State Name="Sheet"><![CDATA[ kept <as> text ]]></State></SubItem>
</ShowAll>)";

std::vector<std::string> describe(const std::vector<mac::XmlXPathResult>& results) {
    std::vector<std::string> out;
    for (const auto& result : results)
        out.push_back(result.attributeValue
                          ? "@" + *result.attributeValue
                          : result.element->name + ":" + result.element->attribute("Name").value_or(""));
    return out;
}

TEST(XmlDocument, TheReviewFilesXPathFormsSelectInDocumentOrder) {
    const auto document = mac::XmlDocument::fromString(kReviewDocument);
    ASSERT_TRUE(document);
    const auto item = document->nodesForXPath("//Item[@Name='Welcome']")->front().element;
    const auto plain = document->nodesForXPath("//Item[@Name='Welcome']/State[@Name='Plain']")->front().element;
    const auto sheet = document->nodesForXPath("//Item[@Name='Welcome']/State[@Name='Sheet']")->front().element;
    struct Case {
        const char* xpath;
        std::shared_ptr<mac::XmlNode> context;
        std::vector<std::string> selected;
    };
    const Case cases[] = {
        {"//Item[@Name='Welcome']/State[@Name='Sheet']", nullptr, {"State:Sheet"}},
        {"//Item[@Name='Nobody']", nullptr, {}},
        {"//Item", nullptr, {"Item:Welcome", "Item:Finish"}},
        {"./SetPage/@PageId", plain, {"@WelcomePane"}},
        {"./SetPage/@PageId", sheet, {}},
        {"./SetPage[@PageId]", plain, {"SetPage:"}},
        {"./SetPage[@PageId]", sheet, {}},
        {"./AddSubItem", sheet, {"AddSubItem:"}},
        {"./State[@Name='Plain']", item, {"State:Plain"}},
        {"./State", item, {"State:Plain", "State:Sheet"}},
        {"./SetProperty", plain, {"SetProperty:"}},
        {"./SetExpression", plain, {}},
        {"//SubItem[@ResourceId='Ask.zinq']", nullptr, {"SubItem:"}},
        {"./StringTableEntry", document->rootElement(), {"StringTableEntry:Greeting"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xpath);
        const auto results = document->nodesForXPath(c.xpath, c.context);
        ASSERT_TRUE(results);
        EXPECT_EQ(describe(*results), c.selected);
    }
    EXPECT_EQ(document->nodesForXPath("//SubItem/State")->front().element->text, " kept <as> text ");
    EXPECT_EQ(sheet->parent.lock(), item);
}

TEST(XmlDocument, ExpressionsOutsideTheSubsetAndBrokenDocumentsAreRefused) {
    const auto document = mac::XmlDocument::fromString(kReviewDocument);
    ASSERT_TRUE(document);
    for (const char* xpath : {"Item", "/ShowAll/Item", "//Item[@Name=Welcome]", "//Item[@Name='Welcome'", "//Item[1]",
                              "//@Name", "./SetPage/@PageId/State", "//Item[@Name='a''b']", "//Item | //State", ""}) {
        SCOPED_TRACE(xpath);
        EXPECT_FALSE(document->nodesForXPath(xpath));
    }
    EXPECT_FALSE(mac::isQuotableInXPath("Tom's page"));
    EXPECT_TRUE(mac::isQuotableInXPath("Toms page"));
    mac::XmlParseError error;
    EXPECT_FALSE(mac::XmlDocument::fromString("<ShowAll><Item></ShowAll>", &error));
    EXPECT_FALSE(error.message.empty());
}

} // namespace
