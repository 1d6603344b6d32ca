/*
 * Feeds XML written under a temporary root to the resource store, then checks the styles, colours,
 * bindings and failure reports that come back. In the fixture's tests file() writes a document,
 * addResourcesFromURL loads it, and lookups by id or by property and id read the result. A set of
 * defaults is built when it is first looked up, which is when its bases are linked and a cycle
 * among them is noticed. The recorder collects reported failures until take() empties it, so a
 * test that expects several rounds of reports takes them between rounds.
 */
#include "zinq/resources/ZinqResourcesImp.h"

#include "support/TempRoot.h"
#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/ZinqBindingTestSupport.h"
#include "zinq/binding/ZinqBinding.h"
#include "zinq/properties/ZinqPropertyParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// googletest makes a new fixture for each test, so entries and failures don't carry over. Members
// are built in declaration order: the host has to stand above the store, whose initializer takes
// it.
class ZinqResourcesImpTest : public testing::Test {
protected:
    // Writes a resource file and answers its Mac path.
    std::string file(const std::string& name, const std::string& contents) {
        const std::string path = "/private/tmp/zinq/" + name;
        root.writeFile(path, contents);
        return path;
    }
    std::string value(const std::string& property, const std::string& id) {
        // A property found neither in the set nor in its bases comes back empty and is shown as
        // "(none)", so a test can compare plain strings.
        const std::optional<ZinqPropertyValue> found = store->valueForProperty(property, id);
        return found ? found->description() : "(none)";
    }
    std::vector<std::string> baseNames(const std::shared_ptr<ZinqDefaults>& set) {
        std::vector<std::string> names;
        // Names are kept in the order the set holds its bases, which is the order they were
        // written, not the order they are searched.
        for (const auto& base : set->baseDefaults())
            names.push_back(base->name().value_or("(null)"));
        return names;
    }

    testsupport::TempRoot root;
    ZinqAssertionRecorder recorder;
    std::shared_ptr<RecordingDelegate> host = std::make_shared<RecordingDelegate>();
    std::shared_ptr<ZinqResourcesImp> store = ZinqResourcesImp::resourcesWithHost(host);
};

TEST_F(ZinqResourcesImpTest, ReadsDefaultsAndColoursWhereverTheyAreNested) {
    ASSERT_TRUE(store->addResourcesFromURL(file("a.xml", R"(<?xml version="1.0"?>
<Anything xmlns:x="urn:x">
  <Group>
    <Defaults Id="Title" FontSize="18" HorizontalAlignment="Center" Text="A &amp; B"/>
    <Resource.Defaults Id="Body" Visible="false"/>
    <Color Id="Brand" Color="#102030"/>
    <Resource.Color Id="Accent" Color="Orange"/>
    <defaults Id="LowerCase" Text="skipped"/>
    <Defaults Text="no id, skipped"/>
    <Color Color="red"/>
  </Group>
</Anything>)")));
    // Values come back typed by property: "18" becomes a floating 18.0, and the word "Center"
    // becomes the integer 1.
    EXPECT_EQ(store->valueForProperty("FontSize", "Title"), ZinqPropertyValue::floating(18.0));
    EXPECT_EQ(store->valueForProperty("HorizontalAlignment", "Title"), ZinqPropertyValue::integer(1));
    EXPECT_EQ(value("Text", "Title"), "A & B");
    EXPECT_EQ(store->valueForProperty("Visible", "Body"), ZinqPropertyValue::boolean(false));
    EXPECT_EQ(store->defaultsForId("LowerCase"), nullptr);
    EXPECT_EQ(store->valueForProperty("Text", "Missing"), std::nullopt);
    // The hex pairs 10, 20 and 30 are 16, 32 and 48, each divided by 255.
    EXPECT_EQ(store->colorForId("Brand"), mac::Color::colorWithCalibratedRed(16 / 255.0, 32 / 255.0, 48 / 255.0));
    EXPECT_EQ(store->colorForId("Accent"), mac::Color::colorWithCalibratedRed(1, 0.5, 0));
    // Ids are matched with their case, and a colour's id finds nothing among the images.
    EXPECT_EQ(store->colorForId("brand"), std::nullopt);
    EXPECT_EQ(store->imageForId("Brand"), std::nullopt);
    EXPECT_TRUE(recorder.failures.empty());

    // The set's own name is its id, and the id is no value of the set.
    auto title = store->defaultsForId("Title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->name(), "Title");
    EXPECT_EQ(title->objectForKey("Id"), std::nullopt);
    // This compares pointers: a second lookup hands out the same set, not an equal copy.
    EXPECT_EQ(store->defaultsForId("Title"), title) << "built once";
}

TEST_F(ZinqResourcesImpTest, StyleValuesMayNameTheStoresColoursButColourEntriesMayNot) {
    ASSERT_TRUE(store->addResourcesFromURL(file("colours.xml", R"(<R>
  <Color Id="Brand" Color="#102030"/>
  <Color Id="Alias" Color="Brand"/>
  <Color Id="NoText"/>
  <Defaults Id="Branded" TextColor="Brand" BackgroundColor="Alias"/>
</R>)")));
    EXPECT_EQ(store->valueForProperty("TextColor", "Branded"),
              ZinqPropertyValue(mac::Color::colorWithCalibratedRed(16 / 255.0, 32 / 255.0, 48 / 255.0)));
    // "Brand" is an entry of the store, but a colour entry's text is not looked up there. The
    // parse fails and the entry becomes black, as does one with no Color text at all.
    EXPECT_EQ(store->colorForId("Alias"), mac::Color::blackColor());
    EXPECT_EQ(store->colorForId("NoText"), mac::Color::blackColor());
    EXPECT_EQ(store->valueForProperty("BackgroundColor", "Branded"), ZinqPropertyValue(mac::Color::blackColor()));
    // Alias is used twice, directly and through Branded's BackgroundColor, yet it is reported
    // once.
    EXPECT_EQ(recorder.failures, (std::vector<std::string>{"Failed to parse Brand for property Color",
                                                           "Failed to parse (null) for property Color"}));
}

TEST_F(ZinqResourcesImpTest, LaterEntriesReplaceEarlierOnesAndBuiltSetsAreRebuilt) {
    ASSERT_TRUE(store->addResourcesFromURL(file("first.xml", R"(<R>
  <Defaults Id="Title" Text="first" Comment="only in the first"/>
  <Defaults Id="Title" Text="second in first" FontName="Helvetica"/>
</R>)")));
    auto before = store->defaultsForId("Title");
    EXPECT_EQ(value("Text", "Title"), "second in first");
    // The second Title replaces the first as a whole. Comment stood only in the first, so it is
    // gone instead of being merged in.
    EXPECT_EQ(value("Comment", "Title"), "(none)");

    ASSERT_TRUE(store->addResourcesFromURL(file("second.xml", R"(<R><Defaults Id="Title" Text="second file"/></R>)")));
    auto after = store->defaultsForId("Title");
    // Holding on to the old set keeps its address in use, so differing pointers prove that a new
    // set was built.
    EXPECT_NE(after, before);
    EXPECT_EQ(value("Text", "Title"), "second file");
    EXPECT_EQ(value("FontName", "Title"), "(none)") << "the second file's values only";
    EXPECT_EQ(before->objectForKey("Text"), ZinqPropertyValue("second in first")) << "handed-out sets stay as built";
}

TEST_F(ZinqResourcesImpTest, BaseListsAreSplitAtCommasWithLeadingSpaceSkipped) {
    // Leading white space is dropped, but white space before a comma stays part of the id: "A ,B"
    // gives "A " and "B". Pieces with nothing left are left out, so ",, ," gives an empty list. In
    // the last case the tab goes, while the newline after A and the space inside "B C" stay.
    const struct {
        const char* text;
        std::vector<std::string> ids;
    } cases[] = {
        {" A,,B", {"A", "B"}},         {"A ,B", {"A ", "B"}}, {"A, B ,", {"A", "B "}}, {",, ,", {}}, {"", {}},
        {"\tA\n,B C", {"A\n", "B C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZinqResourcesImp::splitBaseIds(c.text), c.ids);
    }
}

TEST_F(ZinqResourcesImpTest, LaterBasesAreSearchedFirstAndUnknownOnesAreSkipped) {
    ASSERT_TRUE(store->addResourcesFromURL(file("bases.xml", R"(<R>
  <Defaults Id="A" Text="from A" Comment="from A" Title="from A"/>
  <Defaults Id="B" Text="from B" Comment="from B"/>
  <Defaults Id="Both" Base=" A,,B" Text="own"/>
  <Defaults Id="Spaced" Base="A ,B"/>
  <Defaults Id="Deep" Base="Both, Nowhere"/>
</R>)")));
    auto both = store->defaultsForId("Both");
    ASSERT_TRUE(both);
    // The set's own values come first, then its bases from last to first. Text is found in Both
    // itself, Comment in B although A has one too, and Title only in A.
    EXPECT_EQ(baseNames(both), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(value("Text", "Both"), "own");
    EXPECT_EQ(value("Comment", "Both"), "from B");
    EXPECT_EQ(value("Title", "Both"), "from A");

    // The base list splits into "A " and "B". No entry has the id "A " with its space, so only B
    // is linked.
    EXPECT_EQ(baseNames(store->defaultsForId("Spaced")), std::vector<std::string>{"B"});
    // Nowhere has no entry and is dropped without a failure report, as the empty recorder below
    // confirms.
    EXPECT_EQ(baseNames(store->defaultsForId("Deep")), std::vector<std::string>{"Both"});
    // The search goes through bases of bases: Deep has no Title, Both has none, B has none, and A
    // supplies it.
    EXPECT_EQ(value("Title", "Deep"), "from A");
    EXPECT_TRUE(recorder.failures.empty());
}

TEST_F(ZinqResourcesImpTest, ABaseCycleIsReportedAndCutSoEveryLookupEnds) {
    ASSERT_TRUE(store->addResourcesFromURL(file("cycle.xml", R"(<R>
  <Defaults Id="A" Base="B" Text="from A"/>
  <Defaults Id="B" Base="C" Comment="from B"/>
  <Defaults Id="C" Base="A" Title="from C"/>
  <Defaults Id="Self" Base="Self" Text="self"/>
</R>)")));
    // Building A needs B, B needs C, and C names A, which is still being built. C therefore gets
    // no base, and the chain ends there: A, B, C.
    auto a = store->defaultsForId("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(value("Title", "A"), "from C");
    // No set in the chain has a Url. With the cycle left in, this search would go round without
    // ever ending.
    EXPECT_EQ(value("Url", "A"), "(none)");
    EXPECT_EQ(value("Text", "C"), "(none)") << "C was built while A was, without A as its base";
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"Resource Defaults C names A as a base, which is already "
                                                        "being built from it; that base is left out."});

    EXPECT_EQ(value("Text", "Self"), "self");
    EXPECT_TRUE(store->defaultsForId("Self")->baseDefaults().empty());
    // The earlier report was taken above, so this one is Self's own. It arrives only now because
    // Self was first looked up, and so built, after that.
    EXPECT_EQ(recorder.failures.size(), 1u);
}

TEST_F(ZinqResourcesImpTest, StyleBindingsResolveThroughTheHost) {
    host->values["Router"] = "TR-880";
    ASSERT_TRUE(store->addResourcesFromURL(file("bound.xml", R"(<R>
  <Defaults Id="Banner" Text="~Router" TextColor="~Router == 'TR-880' ? 'red' : 'blue'"/>
</R>)")));
    const std::optional<ZinqPropertyValue> text = store->valueForProperty("Text", "Banner");
    // The store hands out the binding itself, not its result. The host is asked for Router when
    // evaluate() runs.
    ASSERT_TRUE(text && text->isBinding());
    EXPECT_EQ(text->binding()->evaluate(), "TR-880");
    EXPECT_EQ(store->defaultsForId("Banner")->objectForKey("TextColor")->binding()->evaluate(), "red");
    // Two evaluations lead to two questions. Loading the file and looking up the properties ask
    // the host nothing.
    EXPECT_EQ(host->asked, (std::vector<std::string>{"Router", "Router"}));

    // The fixture's pointer is the last owner, so this ends the host. The store and its bindings
    // must not own it, or the name would still resolve.
    host.reset();
    EXPECT_EQ(text->binding()->evaluate(), "undefined") << "a host that is gone leaves names unresolved";
}

TEST_F(ZinqResourcesImpTest, AFileThatDoesNotParseKeepsWhatWasReadBeforeTheError) {
    EXPECT_FALSE(store->addResourcesFromURL(file("broken.xml", R"(<R>
  <Defaults Id="Kept" Text="kept"/>
  <Color Id="KeptColor" Color="red"/>
  <Defaults Id="Lost" Text="unclosed>
</R>)")));
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_TRUE(recorder.failures[0].starts_with("Error parsing resource file: ")) << recorder.failures[0];
    EXPECT_NE(recorder.failures[0].find("at line 5"), std::string::npos) << recorder.failures[0];
    // A false result does not undo the load: entries completed before the error remain usable.
    EXPECT_EQ(value("Text", "Kept"), "kept");
    EXPECT_EQ(store->colorForId("KeptColor"), mac::Color::colorWithCalibratedRed(1, 0, 0));
    EXPECT_EQ(store->defaultsForId("Lost"), nullptr);
}

TEST_F(ZinqResourcesImpTest, MissingFilesAndPathsOutsideTheRootAreReported) {
    // The locations are a file that does not exist, a path climbing above the root and a path that
    // is not absolute. Each gives one failure, which take() removes before the next round.
    for (const std::string location : {"/private/tmp/zinq/none.xml", "/../../etc/passwd", "relative.xml"}) {
        SCOPED_TRACE(location);
        EXPECT_FALSE(store->addResourcesFromURL(location));
        ASSERT_EQ(recorder.failures.size(), 1u);
        EXPECT_TRUE(recorder.take()[0].starts_with("Error parsing resource file: "));
    }
    file("Application Support/url.xml", R"(<R><Defaults Id="U" Text="u"/></R>)");
    // The escape %20 is decoded to the space in the folder's name, and both an empty host and
    // "localhost" mean the local file.
    EXPECT_TRUE(store->addResourcesFromURL("file:///private/tmp/zinq/Application%20Support/url.xml"));
    EXPECT_TRUE(store->addResourcesFromURL("file://localhost/private/tmp/zinq/Application%20Support/url.xml"));
    EXPECT_EQ(value("Text", "U"), "u");
    // A NUL smuggled in as an escape is refused by the path mapper, not cut short.
    EXPECT_FALSE(store->addResourcesFromURL("file:///private/tmp/zinq/Application%20Support/url.xml%00.png"));
    EXPECT_EQ(recorder.take().size(), 1u);
}

TEST_F(ZinqResourcesImpTest, LargeFilesAreReadWholeAndEmptyOnesAreReported) {
    std::string contents = "<R>\n";
    for (int index = 0; index < 3000; ++index)
        contents +=
            "  <Defaults Id=\"Style" + std::to_string(index) + "\" Text=\"text " + std::to_string(index) + "\"/>\n";
    contents += "</R>\n";
    // The 3000 entries and the root tags come to 135789 bytes, just over twice 65536. A reader
    // stopping after two blocks of that size would lose the last entries.
    ASSERT_GT(contents.size(), 2u * 65536u);
    EXPECT_TRUE(store->addResourcesFromURL(file("large.xml", contents)));
    EXPECT_EQ(value("Text", "Style2999"), "text 2999");
    EXPECT_TRUE(recorder.failures.empty());

    // An empty document has no root element and so is not well-formed XML. The failed load leaves
    // the earlier entries in place.
    EXPECT_FALSE(store->addResourcesFromURL(file("empty.xml", "")));
    EXPECT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(value("Text", "Style0"), "text 0");
}

TEST_F(ZinqResourcesImpTest, TheStoresParserDoesNotKeepTheStoreAlive) {
    std::weak_ptr<ZinqResourcesImp> watch = store;
    auto parser = store->propertyParser();
    EXPECT_EQ(parser->resources(), store);
    // The fixture holds the only lasting owner. If the parser owned the store too, the two would
    // keep each other alive and the weak pointer would not expire.
    store.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(parser->resources(), nullptr);
}

TEST(ZinqResources, TheAbstractStoreReportsEveryOperation) {
    ZinqAssertionRecorder recorder;
    ZinqResources abstract;
    EXPECT_FALSE(abstract.addResourcesFromURL("/x.xml"));
    EXPECT_EQ(abstract.valueForProperty("Text", "Title"), std::nullopt);
    EXPECT_EQ(abstract.colorForId("Brand"), std::nullopt);
    EXPECT_EQ(abstract.imageForId("Logo"), std::nullopt);
    // Each of the four calls above adds one report and returns its empty answer, false or no
    // value.
    EXPECT_EQ(recorder.failures, std::vector<std::string>(4, "This is an abstract base class"));
}

} // namespace
