// The markup parser: element kinds and styles, attributes and bindings, embedded text, normalised character
// data, the data namespace, broken files, single elements, and the localizer.

#include "zinq/parser/ZinqParserImp.h"

#include "zinq/ZinqParserTestSupport.h"
#include "zinq/parser/ZinqXmlNode.h"
#include "zinq/properties/ZinqPropertyParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using parsertest::ParserTest;
using parsertest::UpperCaseLocalizer;

// Feeds markup to the parser and inspects what comes out: most tests load a page, find its
// elements by Id and check their kinds, values and text. Binding values come from the host and may
// be set after loading, since they are looked up when a property is read. The include tests work
// on a ZinqXmlNode tree instead, whose instructions are replaced in place, and compare its
// outline. Reports collect in assertions, so an empty list there is often part of the expected
// result. colour() parses an expected colour name as a TextColor value, so that it can be compared
// with an element's property.
ZinqPropertyValue colour(const char* name) {
    return ZinqPropertyParser::globalParser()->parseValue(name, ZinqPropertyName::TextColor);
}

// The elements of a document tree as "Name(Child,Child)".
std::string outline(const ZinqXmlNode& node) {
    std::string text = node.name;
    std::string children;
    // Nodes of other kinds, such as text, are skipped, so white space between tags does not show.
    // Instructions appear with a question mark: an element D holding A, which holds B, and then an
    // instruction x gives "D(A(B),?x)". A node without such children is its bare name.
    for (const auto& child : node.children) {
        if (child->kind == ZinqXmlNode::Kind::Element)
            children += (children.empty() ? "" : ",") + outline(*child);
        else if (child->kind == ZinqXmlNode::Kind::ProcessingInstruction)
            children += (children.empty() ? "?" : ",?") + child->name;
    }
    return children.empty() ? text : text + "(" + children + ")";
}

// Both styles set TextColor, which shows which one wins, while FontSize is in Big alone, which
// shows that the losing style still supplies what the winner leaves out.
constexpr const char* kStyles = R"(<Resources>
  <Defaults Id="Big" TextColor="green" FontSize="20"/>
  <Defaults Id="Red" TextColor="red"/>
</Resources>)";

TEST_F(ParserTest, AttributesBeatLaterStylesWhichBeatEarlierStylesWhichBeatClassDefaults) {
    resourceFile("styles.xml", kStyles);
    const auto page = load("styles.zinq", R"(<VerticalPanel>
  <Button Id="plain"/>
  <Button.Big Id="big"/>
  <Button.Big.Red Id="bigRed"/>
  <Button.Red.Big Id="redBig"/>
  <Button.Big.Red Id="attribute" TextColor="yellow"/>
  <Button.Missing Id="missing"/>
  <Button.Missing.Red Id="missingRed"/>
</VerticalPanel>)");
    ASSERT_TRUE(page);
    // For bigRed, Red is named last and gives red, and the size 20 comes through from Big; redBig
    // turns the order round and gets green. The plain button shows the class default, blue, and a
    // style that does not exist leaves that default in place.
    const struct {
        const char* id;
        const char* textColor;
        float fontSize; // 0: none
    } cases[] = {
        {"plain", "blue", 0},        {"big", "green", 20},   {"bigRed", "red", 20},    {"redBig", "green", 20},
        {"attribute", "yellow", 20}, {"missing", "blue", 0}, {"missingRed", "red", 0},
    };
    ASSERT_EQ(page->childCount(), 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto button = std::dynamic_pointer_cast<ZinqBaseElement>(page->findElementWithId(c.id));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->elementName(), "Button");
        EXPECT_EQ(button->valueForProperty(ZinqPropertyName::TextColor), colour(c.textColor));
        const auto fontSize = button->valueForProperty(ZinqPropertyName::FontSize, false);
        // Zero in the table means that no size is found, so presence is compared first and the
        // number is read only when there is one.
        EXPECT_EQ(fontSize.has_value(), c.fontSize != 0);
        if (fontSize) {
            EXPECT_EQ(fontSize->floatValue(), c.fontSize);
        }
        EXPECT_EQ(button->parent(), page);
    }
    // The defaults carry the whole dotted tag as their name, although the element itself answers
    // Button.
    EXPECT_EQ(std::dynamic_pointer_cast<ZinqBaseElement>(page->findElementWithId("bigRed"))->propertyDefaults()->name(),
              "Button.Big.Red");
    // Naming a style that does not exist, as Button.Missing does, is not reported.
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(ParserTest, KindsComeFromTheRegistryAndUnknownNamesBecomeBlocks) {
    const auto page = load("kinds.zinq", R"(<VerticalPanel xmlns:other="urn:other">
  <GridPanel/>
  <Spinner Id="unknown" Tint="~Colour"/>
  <other:Container/>
  <Container><Button/><Button Id="second"/></Container>
</VerticalPanel>)");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->elementName(), "VerticalPanel");
    // The unknown Spinner keeps its place as a ColoredBlock. other:Container becomes an ordinary
    // Container, so its foreign prefix has no part in finding the kind.
    EXPECT_EQ(kinds(page), (std::vector<std::string>{"GridPanel", "ColoredBlock", "Container", "Container"}));
    // The placeholder keeps its attributes as properties.
    host->bindings["Colour"] = "teal";
    EXPECT_EQ(page->findElementWithId("unknown")->stringValueForProperty("Tint"), "teal");
    // A full container does not take the second button.
    EXPECT_EQ(kinds(child(page, 3)), std::vector<std::string>{"Button"});
    // The refused button is nowhere in the tree, so it cannot be found by its Id, and the check
    // below shows that refusing it is not reported.
    EXPECT_EQ(page->findElementWithId("second"), nullptr);
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(ParserTest, AttributesAreConvertedByTypeAndTildeValuesAreBindingsOfTheElement) {
    // The literal needs its own delimiter, because the Caption attribute contains a closing
    // parenthesis followed by a quote, which would end a plain raw string.
    const auto page = load("attributes.zinq", R"zinq(<VerticalPanel Id="page" Title="~PageTitle">
  <Button Id="next" Visible="false" FontSize="14" Tag="7" Disabled="~!Ready" Caption="~Concat(Title, '!')"/>
</VerticalPanel>)zinq");
    ASSERT_TRUE(page);
    host->bindings = {{"PageTitle", "Welcome"}, {"Ready", "false"}, {"Title", "Go"}};
    const auto next = std::dynamic_pointer_cast<ZinqBaseElement>(page->findElementWithId("next"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->valueForProperty(ZinqPropertyName::Visible), ZinqPropertyValue::boolean(false));
    EXPECT_EQ(next->valueForProperty(ZinqPropertyName::FontSize), ZinqPropertyValue::floating(14));
    EXPECT_EQ(next->valueForProperty("Tag"), ZinqPropertyValue(std::string("7"))) << "untyped names stay text";
    // The attribute is stored as a binding and not as a result. Ready is "false", so the negated
    // binding makes the button disabled.
    EXPECT_TRUE(next->propertyDefaults()->objectForKey("Disabled")->isBinding());
    EXPECT_TRUE(next->isDisabled());
    // Title is "Go" in the host's bindings, and Concat adds the exclamation mark.
    EXPECT_EQ(next->stringValueForProperty("Caption"), "Go!");
    EXPECT_EQ(page->stringValueForProperty("Title"), "Welcome");
    // The element is its bindings' delegate: its own binding values come first.
    next->setValueForBinding(std::string("Stop"), "Title");
    // The host still holds "Go" for Title; the value set on the button hides it for the button's
    // own bindings.
    EXPECT_EQ(next->stringValueForProperty("Caption"), "Stop!");
}

TEST_F(ParserTest, EmbeddedTextKindsTakeTheTextAttributeAndCharacterDataAsChildren) {
    const auto page = load("embedded.zinq", R"(<VerticalPanel>
  <HyperLink Id="link" Text="Support"/>
  <HyperLink Id="both" Text="First">second<Bold>third</Bold></HyperLink>
  <RichText Id="rich">One <Bold>two</Bold> three</RichText>
</VerticalPanel>)");
    ASSERT_TRUE(page);

    const auto link = page->findElementWithId("link");
    // The Text attribute of a HyperLink turns into a Text child, and the link keeps no Text
    // property of its own, as the last check on it shows.
    ASSERT_EQ(kinds(link), std::vector<std::string>{"Text"});
    EXPECT_EQ(child(link, 0)->stringValueForProperty(ZinqPropertyName::Text), "Support");
    EXPECT_EQ(std::dynamic_pointer_cast<ZinqBaseElement>(link)->loadPropertyWithName(ZinqPropertyName::Text),
              std::nullopt);

    const auto both = page->findElementWithId("both");
    // The child made from the attribute comes first, then the character data and the nested
    // element in document order.
    EXPECT_EQ(kinds(both), (std::vector<std::string>{"Text", "Text", "Bold"}));
    EXPECT_EQ(child(both, 0)->text(), "First");
    EXPECT_EQ(child(both, 1)->text(), "second");
    EXPECT_EQ(child(both, 2)->text(), "third");

    const auto rich = page->findElementWithId("rich");
    // RichText wraps its loose text in RichTextRange where HyperLink uses Text. Each run is
    // trimmed by itself, so "One " and " three" lose the spaces next to the Bold element.
    EXPECT_EQ(kinds(rich), (std::vector<std::string>{"RichTextRange", "Bold", "RichTextRange"}));
    EXPECT_EQ(child(rich, 0)->text(), "One");
    EXPECT_EQ(child(rich, 1)->text(), "two");
    EXPECT_EQ(child(rich, 2)->text(), "three");
    // The text belongs to the children; the element's own text is empty and does not join theirs.
    EXPECT_EQ(rich->text(), "");
}

TEST_F(ParserTest, CharacterDataIsNormalisedAndOnlyTextCounts) {
    // Runs of white space shrink to one space and both ends are trimmed, for Unicode spaces as
    // well. In the third case the em space in front and U+0085 at the end go, and the three spaces
    // between x and y become one.
    const struct {
        std::string text;
        std::string normalised;
    } cases[] = {
        {"a\u00A0\u00A0b", "a b"},
        {" \t\r\n ", ""},
        {"\u2003x\u3000 \u2009y\u0085", "x y"},
        {"one\n    two  three ", "one two three"},
        {"\u200Bzero-width\u200B", "\u200Bzero-width\u200B"}, // not a space separator
        {"caf\u00E9", "caf\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZinqParserImp::sanitizeText(c.text), c.normalised);
    }

    // The comment, the instruction and the CDATA section add nothing and do not split the text
    // either: the pieces are joined before they are normalised, so the line break after the comma
    // survives as one space.
    const auto text = load("text.zinq", "<Text>  Hello, <!-- not text --><?pi not text?><![CDATA[not text]]>\n"
                                        "   world\u00A0</Text>");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->gatheredText(), "Hello, world");
    const auto blank = load("blank.zinq", "<Text> \n\t </Text>");
    ASSERT_TRUE(blank);
    // Text that is blank after normalising counts as no text at all, not as an empty string.
    EXPECT_EQ(blank->gatheredText(), std::nullopt);
}

TEST_F(ParserTest, DataNamespacePropertiesSetTheInnermostElement) {
    const auto page = load("data.zinq", R"(<VerticalPanel xmlns:d="urn:schemas:tarvolk:zinq:expressions">
  <Text Id="hidden">Hidden<d:Property Name="Visible" StringValue="false"/> text</Text>
  <Text Id="nameOnly"><d:Property Name="Visible"/></Text>
  <Text Id="bound"><d:Property Name="Visible" StringValue="~Shown"><d:Other/></d:Property></Text>
  <d:Property Name="Id" StringValue="page"/>
  <VerticalPanel Id="other"><x:Property xmlns:x="urn:schemas:other:zinq:expressions" Name="Visible" StringValue="false"/></VerticalPanel>
</VerticalPanel>)");
    ASSERT_TRUE(page);
    host->bindings["Shown"] = "false";
    // The property tags set values and leave no elements behind, so the page has just its four
    // real children.
    EXPECT_EQ(kinds(page), (std::vector<std::string>{"Text", "Text", "Text", "VerticalPanel"}));
    EXPECT_FALSE(page->findElementWithId("hidden")->boolValueForProperty(ZinqPropertyName::Visible));
    // Text on either side of another tag is flushed in two pieces; the space between them is lost.
    EXPECT_EQ(page->findElementWithId("hidden")->text(), "Hiddentext");
    // A property tag without a StringValue sets nothing, so Visible keeps its default of true.
    EXPECT_TRUE(page->findElementWithId("nameOnly")->boolValueForProperty(ZinqPropertyName::Visible));
    // StringValue takes bindings as attributes do, and the tag nested inside the property does not
    // disturb it.
    EXPECT_FALSE(page->findElementWithId("bound")->boolValueForProperty(ZinqPropertyName::Visible));
    // The property stands between the page's children but still sets the page, since by then the
    // Text elements before it are closed.
    EXPECT_EQ(page->elementId(), "page");
    // Another namespace's Property is an element like any other: an unknown kind.
    EXPECT_EQ(kinds(page->findElementWithId("other")), std::vector<std::string>{"ColoredBlock"});
}

TEST_F(ParserTest, FilesThatCannotBeReadAnswerNoneAndTheParserGoesOn) {
    // One parser serves all the cases, so anything a failed load left behind in it would show in
    // the good load that follows.
    const std::shared_ptr<ZinqParser> markupParser = parser();
    // A missing file, mismatched tags, an empty file, an external entity, a directory, and a path
    // that climbs above the root. The initialiser also writes the files it names, before the loop
    // starts.
    const std::string cases[] = {
        "/private/tmp/zinq/missing.zinq",
        file("broken.zinq", "<VerticalPanel><Button></VerticalPanel>"),
        file("empty.zinq", ""),
        file("entity.zinq", "<!DOCTYPE VerticalPanel [<!ENTITY outside SYSTEM \"/etc/passwd\">]>"
                            "<VerticalPanel><Text>&outside;</Text></VerticalPanel>"),
        "/private/tmp/zinq",
        "/../../etc/passwd",
    };
    for (const std::string& location : cases) {
        SCOPED_TRACE(location);
        EXPECT_EQ(markupParser->loadFile(location), nullptr);
        const auto good = markupParser->loadFile(file("good.zinq", "<VerticalPanel><Text>Fine</Text></VerticalPanel>"));
        ASSERT_TRUE(good);
        EXPECT_EQ(good->childCount(), 1);
        EXPECT_EQ(good->childAtIndex(0)->text(), "Fine");
    }
    // The location may also be a file URL, with %2E decoded to a dot. It names the good.zinq that
    // the loop has written, so this line has to come after it.
    EXPECT_EQ(markupParser->loadFile("file:///private/tmp/zinq/good%2Ezinq")->childCount(), 1);
    // None of these failures is reported, so the null answer is the caller's only sign of them.
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(ParserTest, CreateElementMakesOneStyledElementInNoTree) {
    // Has to be written before parser() is called, because that is when the styles are read.
    resourceFile("styles.xml", kStyles);
    const std::shared_ptr<ZinqParser> markupParser = parser();
    // Takes the same dotted form as a tag in markup: the kind first, then its styles.
    const auto button = std::dynamic_pointer_cast<ZinqBaseElement>(markupParser->createElement("Button.Big"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->elementName(), "Button");
    // The element has no parent, yet it already has its host.
    EXPECT_EQ(button->parent(), nullptr);
    EXPECT_EQ(button->host(), host);
    EXPECT_EQ(button->valueForProperty(ZinqPropertyName::TextColor), colour("green"));
    EXPECT_EQ(markupParser->createElement("Nothing")->elementName(), "ColoredBlock");
    EXPECT_EQ(host->count("resourcesURLs"), 1u) << "resource files are read when the parser is made";

    // The base class only reports.
    ZinqParser abstract;
    EXPECT_EQ(abstract.loadFile("/private/tmp/zinq/styles.xml"), nullptr);
    EXPECT_EQ(abstract.createElement("Button"), nullptr);
    abstract.setLocalizer(nullptr);
    // One report for each of the three calls, setLocalizer with null included.
    EXPECT_EQ(assertions.failures, std::vector<std::string>(3, "This is an abstract base class."));
}

TEST_F(ParserTest, ALocalizerRewritesPlainTextsAndLeavesBoundTextsBound) {
    host->bindings["Name"] = "bound value";
    // Upper case makes the localizer's work visible: a text still in lower case has not been
    // through it.
    const auto localizer = std::make_shared<UpperCaseLocalizer>();
    const auto page = load("localized.zinq", R"(<VerticalPanel>
  <Text Id="gathered">gathered text</Text>
  <Text Id="attribute" Text="attribute text">ignored</Text>
  <Text Id="bound" Text="~Name">gathered beside a binding</Text>
  <HyperLink Id="link" Text="link text">more link text</HyperLink>
  <RichText Id="rich">rich <Bold>bold</Bold> text</RichText>
</VerticalPanel>)",
                           localizer);
    ASSERT_TRUE(page);
    // In the second case the Text attribute wins over the gathered text. The bound value stays in
    // lower case, so what a binding delivers is not localized. For link and rich the first entry
    // is empty, because their text sits in the children.
    const struct {
        const char* id;
        std::vector<std::string> texts; // the element's text, then its children's
    } cases[] = {
        {"gathered", {"GATHERED TEXT"}},
        {"attribute", {"ATTRIBUTE TEXT"}},
        {"bound", {"bound value"}},
        {"link", {"", "LINK TEXT", "MORE LINK TEXT"}},
        {"rich", {"", "RICH", "BOLD", "TEXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto element = page->findElementWithId(c.id);
        ASSERT_TRUE(element);
        // The braces make a list of one entry, the element's own text, and the loop adds those of
        // its direct children.
        std::vector<std::string> texts{element->text()};
        for (const auto& each : element->children())
            texts.push_back(each->text());
        EXPECT_EQ(texts, c.texts);
    }
    // The bound text follows its binding; its gathered text was localized all the same.
    const auto bound = std::dynamic_pointer_cast<ZinqBaseElement>(page->findElementWithId("bound"));
    host->bindings["Name"] = "changed";
    EXPECT_EQ(bound->text(), "changed");
    EXPECT_EQ(bound->gatheredText(), "GATHERED BESIDE A BINDING");
    // A localized text is plain text.
    const auto attribute = std::dynamic_pointer_cast<ZinqBaseElement>(page->findElementWithId("attribute"));
    // The upper-case text is stored as a literal value, so no later change of a binding can alter
    // it.
    EXPECT_FALSE(attribute->explicitValueForProperty(ZinqPropertyName::Text)->isBinding());
}

TEST_F(ParserTest, IncludeInstructionsOfADocumentTreeAreReplacedByTheirFiles) {
    // Carries an instruction of its own, to show that those in included files are removed too.
    file("Banner.zinq", "<Banner><Title/><?keep-me no?></Banner>");
    file("Accented.zinq", "<Accented>caf\u00E9</Accented>");
    // Besides two good includes, one of them with spaces around the equals sign, this holds an
    // instruction of another name, an empty ResourceId, a missing file, an Id in place of
    // ResourceId, a file with a non-ASCII letter, and a name with a directory in it.
    const std::string page = file("page.xml", R"(<Page>
  <?Zinq-Include ResourceId='Banner.zinq'?><?Other ResourceId='Banner.zinq'?><Text/>
  <Group><?Zinq-Include ResourceId = 'Banner.zinq' ?></Group>
  <?Zinq-Include ResourceId=''?><?Zinq-Include ResourceId='Missing.zinq'?><?Zinq-Include Id='Banner.zinq'?>
  <?Zinq-Include ResourceId='Accented.zinq'?><?Zinq-Include ResourceId='../zinq/Banner.zinq'?>
</Page>)");
    std::unique_ptr<ZinqXmlNode> document = ZinqXmlNode::parseDocument(root.readFile(page));
    ASSERT_TRUE(document);
    // Changes the parsed tree in place. The second argument is the path of the file the tree came
    // from, which reports and the check for cycles rely on.
    ZinqParserImp(host).replaceZinqIncludesWithContent(*document, page);
    // Every instruction is gone, those of the included files too; a file that is not ASCII is not included.
    EXPECT_EQ(outline(*document), "Page(Banner(Title),Text,Group(Banner(Title)))");
    // The name with a directory is the one case that is reported; the other unusable instructions
    // vanish without a word.
    EXPECT_EQ(assertions.failures, std::vector<std::string>{"The resource id \"../zinq/Banner.zinq\" is not a plain "
                                                            "file name; it is not loaded."});
}

TEST_F(ParserTest, IncludeInstructionsThatFormACycleAreRefused) {
    // A includes B, and B tries to include first A and then itself. Both are still being expanded,
    // so both are refused.
    const std::string a = file("A.xml", "<A><?Zinq-Include ResourceId='B.xml'?><AfterB/></A>");
    file("B.xml", "<B><?Zinq-Include ResourceId='A.xml'?><?Zinq-Include ResourceId='B.xml'?><Own/></B>");
    std::unique_ptr<ZinqXmlNode> document = ZinqXmlNode::parseDocument(root.readFile(a));
    ASSERT_TRUE(document);
    ZinqParserImp(host).replaceZinqIncludesWithContent(*document, a);
    // A refused instruction is taken out and the work goes on, so Own and AfterB after it are
    // kept. What counts is that a file is still being expanded, not that it was used before: the
    // test above includes Banner.zinq twice.
    EXPECT_EQ(outline(*document), "A(B(Own),AfterB)");
    EXPECT_EQ(
        assertions.failures,
        (std::vector<std::string>{
            "/private/tmp/zinq/A.xml is already being loaded; a file that includes itself is not loaded again.",
            "/private/tmp/zinq/B.xml is already being loaded; a file that includes itself is not loaded again."}));
}

// One file past a bound of a load's expansion, as an attacker would write it (sized just past the bound): the
// load stops there, is reported once naming the file and the bound, and answers none; at the bound it loads.
TEST_F(ParserTest, AFileThatMakesTooManyElementsOrBytesIsNotLoaded) {
    const std::size_t elements = ZinqParserImp::kMaximumLoadElements;
    // Panels inside one another: count is the depth as well as the number of elements.
    const auto nested = [](std::size_t count) {
        std::string markup;
        for (std::size_t i = 0; i < count; ++i)
            markup += "<VerticalPanel>";
        for (std::size_t i = 0; i < count; ++i)
            markup += "</VerticalPanel>";
        return markup;
    };
    // Starts at 1 because the panel itself counts: siblings(3) is the panel and two Text elements.
    const auto siblings = [](std::size_t count) {
        std::string markup = "<VerticalPanel>";
        for (std::size_t i = 1; i < count; ++i)
            markup += "<Text/>";
        return markup + "</VerticalPanel>";
    };
    // Pads a comment with spaces, so the file grows without any more elements. The tags and
    // comment marks take 38 bytes, so bytes(40) holds two spaces; a count below 38 would wrap in
    // the unsigned subtraction.
    const auto bytes = [](std::uintmax_t count) {
        const std::string open = "<VerticalPanel><!--", close = "--></VerticalPanel>";
        return open + std::string(count - open.size() - close.size(), ' ') + close;
    };
    const std::size_t depth = ZinqParserImp::kMaximumNestingDepth;
    const std::string tooMany = "its markup and includes make more than " + std::to_string(elements) + " elements";
    const std::string tooDeep = "its elements are nested more than " + std::to_string(depth) + " deep";
    const std::string tooLarge =
        "its markup and includes are more than " + std::to_string(ZinqParserImp::kMaximumLoadBytes) + " bytes";
    // An empty passed means that the markup sits exactly at its bound and must load without a
    // report; the other cases go one past theirs.
    const struct {
        const char* name;
        std::string markup;
        std::string passed; // none: it loads
    } cases[] = {
        {"nested panels", nested(depth + 1), tooDeep},
        {"sibling elements", siblings(elements + 1), tooMany},
        {"a file too large", bytes(ZinqParserImp::kMaximumLoadBytes + 1), tooLarge},
        {"nested panels at the bound", nested(depth), {}},
        {"sibling elements at the bound", siblings(elements), {}},
        {"a file at the bound", bytes(ZinqParserImp::kMaximumLoadBytes), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file name, so each load replaces the markup of the case before.
        const std::shared_ptr<ZinqBaseElement> page = load("Bounded.zinq", c.markup);
        EXPECT_EQ(page == nullptr, !c.passed.empty());
        // take() also empties the recorder, so a case does not see the report of an earlier one.
        EXPECT_EQ(assertions.take(), c.passed.empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{"/private/tmp/zinq/Bounded.zinq is "
                                                                                 "not loaded: " +
                                                                                 c.passed + "."});
    }
}

TEST_F(ParserTest, IncludeInstructionsThatDoubleAtEachStepStopAtTheBound) {
    // 2^31 copies of the last file; each file has some elements of its own, so the bound comes within a few
    // hundred files.
    std::string own;
    // With the D element around them, the fifteen make 16 elements for each expansion of a file.
    for (int i = 0; i < 15; ++i)
        own += "<Own/>";
    // Each file includes the next one twice, with its own elements between the two. The numbers
    // only rise, so no file includes itself and the check for cycles does not step in.
    for (int i = 0; i < 31; ++i) {
        const std::string next = "D" + std::to_string(i + 1) + ".xml";
        file("D" + std::to_string(i) + ".xml",
             "<D><?Zinq-Include ResourceId='" + next + "'?>" + own + "<?Zinq-Include ResourceId='" + next + "'?></D>");
    }
    file("D31.xml", "<Leaf/>");
    const std::string top = "/private/tmp/zinq/D0.xml";
    std::unique_ptr<ZinqXmlNode> document = ZinqXmlNode::parseDocument(root.readFile(top));
    ASSERT_TRUE(document);
    ZinqParserImp(host).replaceZinqIncludesWithContent(*document, top);
    const std::vector<std::string> reported = assertions.take();
    // The bound is passed deep inside nested includes, but the report comes once and not again at
    // each level. The size is asserted because reported[0] is read next.
    ASSERT_EQ(reported.size(), 1u);
    // Stops before the number of the file in which the bound was passed, since that depends on the
    // bound's size. Only this opening part is compared.
    const std::string expected = top + " is not loaded: its markup and includes make more than " +
                                 std::to_string(ZinqParserImp::kMaximumLoadElements) +
                                 " elements (passed in /private/tmp/zinq/D";
    EXPECT_EQ(reported[0].substr(0, expected.size()), expected);
}

} // namespace
