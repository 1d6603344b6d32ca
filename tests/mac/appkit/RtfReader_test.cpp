// The RTF reader: the text and attributes of the RTF a licence text uses (paragraphs, bold, italic, underline,
// font and colour tables, Unicode and 8-bit characters), what it reads past (unknown words, skipped
// destinations), and input it refuses with a description instead of text; no prefix of a document crashes it.

#include "mac/appkit/RtfReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mac {
namespace {

// Leaves the document's group open for the body. The colour table starts with a bare semicolon,
// which is entry 0, the automatic colour, so red is \cf1 and blue is \cf2.
constexpr const char* kRtfHeader = R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl\f0\fswiss Helvetica;\f1\froman Times;})"
                                   R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})";

// The added brace closes the group that the header opened, so a body must balance its own braces.
std::string document(const std::string& body) {
    return std::string(kRtfHeader) + body + "}";
}

TEST(RtfReader, ReadsTheTextOfTheRtfALicenceUses) {
    const struct {
        const char* what;
        std::string rtf;
        std::string text;
    } cases[] = {
        {"paragraphs and line breaks", document(R"(First\par Second\line Third\par)"), "First\nSecond\nThird\n"},
        {"one space ends a control word, the next is text", document(R"(\b  bold\b0)"), " bold"},
        {"line ends in the data are no text", document("one\r\ntwo"), "onetwo"},
        {"a backslash before a line end is a paragraph", document("one\\\ntwo"), "one\ntwo"},
        {"escaped braces and backslash", document(R"(\{x\} \\)"), "{x} \\"},
        {"8-bit characters as Windows-1252", document(R"(caf\'e9 \'93q\'94 \'80)"),
         "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC"},
        {"a Unicode character drops its one fallback character", document(R"(\u8212?x)"), "\xE2\x80\x94x"},
        {"a negative Unicode value counts from 65536", document(R"(\u-4064?)"), "\xEF\x80\xA0"},
        {"\\uc2 drops two fallback characters, an escape counting as one", document(R"(\uc2\u233\'65'x)"), "\xC3\xA9x"},
        {"a surrogate pair is one character", document(R"(\u-10179?\u-8704?)"), "\xF0\x9F\x98\x80"},
        {"a lone surrogate becomes the replacement character", document(R"(\u-10179?a)"),
         "\xEF\xBF\xBD"
         "a"},
        {"named punctuation", document(R"(\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote)"),
         "\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"},
        {"tab and non-breaking space", document(R"(a\tab b\~c)"),
         "a\tb\xC2\xA0"
         "c"},
        {"unknown control words are read past", document(R"(\zzunknown42 a\expndtw-20 b)"), "ab"},
        {"optional destinations are skipped whole", document(R"({\*\generator Writer 1.0;}{\*\unknown {x}y}z)"), "z"},
        {"document information, style sheet and pictures are skipped",
         document(R"({\info{\title T}}{\stylesheet{\s0 Normal;}}{\pict\pngblip 89504e47}body)"), "body"},
        {"binary data is skipped by its length", document("a{\\bin2 {}}b"), "ab"},
        {"text after the document's group is not read", document("in") + "out", "in"},
        {"an empty document", "{\\rtf1}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const std::optional<AttributedString> text = attributedStringFromRTF(c.rtf, &error);
        // Stops before the text is dereferenced, and prints the reader's own description of what
        // it refused.
        ASSERT_TRUE(text) << error;
        EXPECT_EQ(text->string(), c.text);
    }
}

TEST(RtfReader, StylesFontsAndColoursBecomeTheRunsAttributes) {
    // \fs counts half points, so \fs24 is 12 points and \fs36 is 18. \plain goes back to the
    // default font and 12 points. Of the two spaces after it, the first ends the control word and
    // the second is text, which explains the run holding a single space.
    const std::string rtf =
        document(R"(\f0\fs24 plain {\b bold {\i both}} {\ul under\ulnone} \f1\fs36 big\plain  \cf1 red\cf2 blue)"
                 R"(\cf9 none\cf0 auto\par\pard\qc centred\par\pard\qr\rtlpar right\par\pard\ltrpar left)");
    std::string error;
    const std::optional<AttributedString> text = attributedStringFromRTF(rtf, &error);
    ASSERT_TRUE(text) << error;
    struct Expected {
        std::string text;
        std::string fontName;
        double size;
        std::optional<Color> color;
        std::optional<int> underline;
        // These defaults let the rows for ordinary paragraphs leave out alignment and direction.
        TextAlignment alignment = TextAlignment::Natural;
        WritingDirection direction = WritingDirection::Natural;
    };
    const Color red = Color::colorWithCalibratedRed(1, 0, 0);
    const Color blue = Color::colorWithCalibratedRed(0, 0, 1);
    // A closing brace restores the attributes from before its group, so the space after "both" is
    // plain again, while "both" inherits bold from the group around it. \cf9 names no table entry
    // and \cf0 is automatic; both mean no colour, so "none" and "auto" merge into one run. The
    // line feed from \par belongs to the paragraph it ends, and \pard then resets alignment and
    // direction.
    const std::vector<Expected> expected = {
        {"plain ", "Helvetica", 12, {}, {}},
        {"bold ", "Helvetica-Bold", 12, {}, {}},
        {"both", "Helvetica-BoldOblique", 12, {}, {}},
        {" ", "Helvetica", 12, {}, {}},
        {"under", "Helvetica", 12, {}, kUnderlineStyleSingle},
        {" ", "Helvetica", 12, {}, {}},
        {"big", "Times-Roman", 18, {}, {}},
        {" ", "Helvetica", 12, {}, {}},
        {"red", "Helvetica", 12, red, {}},
        {"blue", "Helvetica", 12, blue, {}},
        {"noneauto\n", "Helvetica", 12, {}, {}},
        {"centred\n", "Helvetica", 12, {}, {}, TextAlignment::Center},
        // A right-to-left paragraph (a Hebrew licence's) says so; the next paragraph starts over.
        {"right\n", "Helvetica", 12, {}, {}, TextAlignment::Right, WritingDirection::RightToLeft},
        {"left", "Helvetica", 12, {}, {}, TextAlignment::Natural, WritingDirection::LeftToRight},
    };
    // The counts must agree before the loop uses one index for both lists. This also checks that
    // neighbouring text with equal attributes was joined.
    ASSERT_EQ(text->runs().size(), expected.size()) << text->string();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        const AttributedString::Run& run = text->runs()[i];
        EXPECT_EQ(run.text, expected[i].text);
        // Font and paragraph style are optional, so each is asserted before it is dereferenced.
        ASSERT_TRUE(run.attributes.font);
        EXPECT_EQ(run.attributes.font->fontName(), expected[i].fontName);
        EXPECT_EQ(run.attributes.font->pointSize(), expected[i].size);
        EXPECT_EQ(run.attributes.foregroundColor, expected[i].color);
        EXPECT_EQ(run.attributes.underlineStyle, expected[i].underline);
        ASSERT_TRUE(run.attributes.paragraphStyle);
        EXPECT_EQ(run.attributes.paragraphStyle->alignment, expected[i].alignment);
        EXPECT_EQ(run.attributes.paragraphStyle->baseWritingDirection, expected[i].direction);
        EXPECT_EQ(run.attributes.paragraphStyle->lineBreakMode, LineBreakMode::WordWrapping);
    }
}

// An unknown face name is no reason to refuse the document: the text is kept and only its font is
// replaced.
TEST(RtfReader, AFontTheTableNamesButNoFaceAnswersFallsBackToHelvetica) {
    const std::optional<AttributedString> text =
        attributedStringFromRTF(R"({\rtf1{\fonttbl{\f0\fnil No Such Face;}}\f0 x})");
    ASSERT_TRUE(text);
    ASSERT_EQ(text->runs().size(), 1u);
    EXPECT_EQ(text->runs()[0].attributes.font->familyName(), "Helvetica");
}

TEST(RtfReader, InputThatIsNotReadableRtfIsRefusedWithADescription) {
    // The opening group and the loop's braces together make one level more than the limit. None of
    // them is closed, yet the expected error is the one about depth, so the depth has to be
    // checked as groups open and not at the end.
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < kRtfMaximumGroupDepth; ++i)
        deep += "{";
    // The length cases sit just past their limits: 33 letters where 32 are allowed, and 11 digits
    // where 10 are. A negative \bin length gets the same error as one that runs past the end.
    const struct {
        const char* what;
        std::string data;
        std::string error;
    } cases[] = {
        {"plain text", "Licence", "The data is not RTF: it does not begin with \"{\\rtf\"."},
        {"empty data", "", "The data is not RTF: it does not begin with \"{\\rtf\"."},
        {"a missing closing brace", "{\\rtf1 text", "The RTF data ends inside a group (a \"}\" is missing)."},
        {"groups nested too deeply", deep, "The RTF groups are nested deeper than 100 levels."},
        {"a bad hexadecimal escape", document(R"(\'zz)"),
         "The RTF data has a \"\\'\" escape without two hexadecimal digits."},
        {"a hexadecimal escape cut off", "{\\rtf1 \\'4",
         "The RTF data has a \"\\'\" escape without two hexadecimal digits."},
        {"a backslash at the end", "{\\rtf1 \\", "The RTF data ends after a backslash."},
        {"a control word too long", document("\\" + std::string(33, 'a')),
         "The RTF data has a control word longer than 32 letters."},
        {"a number too long", document(R"(\fs12345678901)"),
         "The RTF data has a control word whose number is longer than 10 digits."},
        {"binary data past the end", document(R"(\bin99 ab)"), "The RTF data has a \"\\bin\" that runs past its end."},
        {"negative binary length", document(R"(\bin-1 ab)"), "The RTF data has a \"\\bin\" that runs past its end."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // A refusal has two parts, an empty result and the description, and the whole message is
        // compared, so rewording one in the reader means changing it here too.
        EXPECT_FALSE(attributedStringFromRTF(c.data, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(RtfReader, EveryPrefixOfADocumentIsReadOrRefusedWithoutHarm) {
    const std::string rtf = document(R"({\*\gen x}\b B\b0 {\i I}\u8212?\'e9{\bin2 {}}\uc2\u-10179\'3f?\u-8704??\par)");
    // The whole document has to be readable, or the refusals below could come from a mistake in
    // the sample and not from the cut.
    ASSERT_TRUE(attributedStringFromRTF(rtf));
    // The last byte is the brace that closes the document's group, so every shorter prefix is
    // incomplete and must be refused. Length 0 covers empty input.
    for (std::size_t length = 0; length < rtf.size(); ++length) {
        SCOPED_TRACE(length);
        std::string error;
        // The view ends at the cut with no terminating null there; the bytes after it are the rest
        // of the document. The reader must therefore go by the view's length.
        const std::optional<AttributedString> text =
            attributedStringFromRTF(std::string_view(rtf).substr(0, length), &error);
        EXPECT_FALSE(text);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace mac
