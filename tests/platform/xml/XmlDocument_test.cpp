// The element tree's pretty-printed text, read back by the same parser.

#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlDocument, PrettyPrintedTextIndentsChildrenAndEscapesAttributes) {
    std::string error;
    // The input mixes both quote styles and self-closing tags, so the expected text shows the
    // printer's own form and not an echo.
    auto root = ParseXmlDocument("<Root a=\"1 &amp; 2\" b='&lt;&quot;&apos;&gt;'><One/><Two x=\"y\"><Three/></Two>"
                                 "</Root>",
                                 &error);
    ASSERT_TRUE(root) << error;
    const std::string text = XmlElementString(*root);
    // Attribute values come out in double quotes, with the apostrophe and > escaped too, and a
    // childless element is printed as an open and close pair.
    EXPECT_EQ(text, "<Root a=\"1 &amp; 2\" b=\"&lt;&quot;&apos;&gt;\">\n"
                    "    <One></One>\n"
                    "    <Two x=\"y\">\n"
                    "        <Three></Three>\n"
                    "    </Two>\n"
                    "</Root>");
    auto again = ParseXmlDocument(text, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(XmlElementString(*again), text);
    EXPECT_EQ(*again->attribute("b"), "<\"'>");
}

TEST(XmlDocument, AnEncodingOverridesTheDeclaration) {
    // "Café" in UTF-8 under a declaration that says otherwise.
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><S n=\"Caf\xC3\xA9\"/>";
    std::string error;
    auto declared = ParseXmlDocument(bytes, &error);
    // The third argument wins over the declaration. Taken as ISO-8859-1, C3 A9 is two characters
    // instead of one, so the declared reading cannot give the same UTF-8 bytes.
    auto utf8 = ParseXmlDocument(bytes, &error, "UTF-8");
    ASSERT_TRUE(declared);
    ASSERT_TRUE(utf8);
    EXPECT_EQ(*utf8->attribute("n"), "Caf\xC3\xA9");
    EXPECT_NE(*declared->attribute("n"), "Caf\xC3\xA9");
}

} // namespace
