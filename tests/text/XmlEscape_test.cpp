/*
 * Checks that escapeXml replaces just the characters of the chosen set, in UTF-8, wide and UTF-16
 * text. One table in UTF-32 drives all three: small helpers turn its input and expected output
 * into each encoding, and the UTF-8 form also goes through the stream interface. Two further tests
 * cover input that is not well formed, whose odd units must pass through as they are.
 */
#include "text/Utf8.h"
#include "text/XmlEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using text::XmlEscapes;

struct XmlEscapeCase {
    const char* name;
    XmlEscapes set;
    std::u32string in;
    std::u32string out;
};

// The same in every encoding: each set as one of the program's writers uses it.
const XmlEscapeCase kXmlEscapeCases[] = {
    {"element text: markup alone", XmlEscapes::Markup, U"a&b<c>\"d'\n\t\r\u00A0", U"a&amp;b&lt;c&gt;\"d'\n\t\r\u00A0"},
    {"the five entities", XmlEscapes::FiveEntities, U"<a href=\"x\">it's & more</a>",
     U"&lt;a href=&quot;x&quot;&gt;it&apos;s &amp; more&lt;/a&gt;"},
    {"the five leave white space alone", XmlEscapes::FiveEntities, U"\n\t\r\u00A0", U"\n\t\r\u00A0"},
    {"HTML: a numeric apostrophe", XmlEscapes::Html, U"&\"'>", U"&amp;&quot;&#39;&gt;"},
    {"markup attribute with line feeds and tabs", XmlEscapes::FiveEntities | XmlEscapes::LineFeed | XmlEscapes::Tab,
     U"a\nb\tc\rd'", U"a&#10;b&#9;c\rd&apos;"},
    {"qel string",
     XmlEscapes::FiveEntities | XmlEscapes::LineFeed | XmlEscapes::CarriageReturn | XmlEscapes::NoBreakSpace,
     U"\"\r\n\u00A0\t", U"&quot;&#13;&#10;&#160;\t"},
    {"an entity is escaped again", XmlEscapes::Markup, U"&amp;&#10;", U"&amp;amp;&amp;#10;"},
    {"control characters and others stand", XmlEscapes::FiveEntities,
     std::u32string(U"\0\x01\x1F\x7F", 4) + U"\u00E9\u20AC\U0001F600",
     std::u32string(U"\0\x01\x1F\x7F", 4) + U"\u00E9\u20AC\U0001F600"},
    {"nothing to escape", XmlEscapes::Html, U"plain text", U"plain text"},
    {"empty", XmlEscapes::FiveEntities, U"", U""},
};

std::string xmlUtf8(const std::u32string& in) {
    bool clean = false;
    // The rows must be well formed: a replacement here would put U+FFFD into both the input and
    // the expectation, unnoticed but for the flag.
    std::string out = text::wideToUtf8(std::wstring(in.begin(), in.end()), &clean);
    EXPECT_TRUE(clean);
    return out;
}

std::u16string xmlUtf16(const std::u32string& in) {
    std::u16string out;
    for (char32_t c : in) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // For U+1F600 the offset is F600: its upper ten bits are 3D and give D83D, the lower
            // ten are 200 and give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// The sink for the streamed form: the untyped pointer must be the std::string named in the
// EmitContext.
void appendXml(void* stream, const char* data, size_t length) {
    static_cast<std::string*>(stream)->append(data, length);
}

TEST(XmlEscape, EverySetInEveryEncoding) {
    for (const auto& c : kXmlEscapeCases) {
        SCOPED_TRACE(c.name);
        const std::string utf8 = xmlUtf8(c.in);
        EXPECT_EQ(text::escapeXml(utf8, c.set), xmlUtf8(c.out));
        EXPECT_EQ(text::escapeXml(std::wstring(c.in.begin(), c.in.end()), c.set),
                  std::wstring(c.out.begin(), c.out.end()));
        EXPECT_EQ(text::escapeXml(xmlUtf16(c.in), c.set), xmlUtf16(c.out));

        std::string streamed;
        text::EmitContext context{&streamed, false};
        const size_t written =
            text::escapeXml(text::emitToStream, &context, appendXml, utf8.data(), utf8.size(), c.set);
        EXPECT_EQ(streamed, xmlUtf8(c.out));
        EXPECT_EQ(written, streamed.size());
        // Without an emitter and a context the call must still return the full escaped length,
        // though there is nowhere to write.
        EXPECT_EQ(text::escapeXml(nullptr, nullptr, appendXml, utf8.data(), utf8.size(), c.set), written);
    }
}

// UTF-8 is read byte by byte: only the whole pair C2 A0 is a no-break space, and bytes that are not
// UTF-8 pass as they are.
TEST(XmlEscape, Utf8BytesStandUnlessTheyAreAnEscapedCharacter) {
    const XmlEscapes nbsp = XmlEscapes::NoBreakSpace;
    // In FF 80 C2 C2 A0 the first C2 is not followed by A0 and stands, while the second starts the
    // pair: a failed match must not swallow the byte after it. C3 A0 holds an A0 too but is
    // another character.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"\xC2\xA0", "&#160;"},
        {"a\xA0<", "a\xA0&lt;"},
        {"\xC2<\xA0", "\xC2&lt;\xA0"},
        {"x\xC2", "x\xC2"},
        {"\xC3\xA0&\xE2\x80", "\xC3\xA0&amp;\xE2\x80"},
        {"\xFF\x80\xC2\xC2\xA0", "\xFF\x80\xC2&#160;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(text::escapeXml(c.in, nbsp), c.out);
    }
}

TEST(XmlEscape, UnitsThatAreNoCharacterStand) {
    const std::u16string lone = {0xD800, u'<', 0xDFFF};
    EXPECT_EQ(text::escapeXml(lone, XmlEscapes::FiveEntities),
              (std::u16string{0xD800, u'&', u'l', u't', u';', 0xDFFF}));
    // The first value is 110026 in hex. Its low byte is that of '&', so a comparison on a narrowed
    // value would escape it by mistake.
    const std::wstring big = {static_cast<wchar_t>(0x110000 + '&'), L'&'};
    EXPECT_EQ(text::escapeXml(big, XmlEscapes::FiveEntities),
              (std::wstring{static_cast<wchar_t>(0x110000 + '&')} + L"&amp;"));
}

} // namespace
