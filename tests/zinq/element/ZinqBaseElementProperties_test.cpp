// Property values of elements: the lookup chain and its cache, typed reads, explicit values and bindings,
// change handling, re-validation of bindings, binding values up the tree, and the state predicates.

#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/ZinqElementTestSupport.h"
#include "zinq/views/JovView.h"

#include "mac/appkit/Color.h"
#include "zinq/binding/ZinqBindingChanges.h"
#include "zinq/resources/ZinqDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Value = std::optional<ZinqPropertyValue>;

std::shared_ptr<ZinqDefaults> setOf(std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    return ZinqDefaults::defaultsWithValuesAndKeys(values);
}

TEST_F(ZinqElementTest, LookupTakesTheFirstOfExplicitOwnStyleClassParentGlobalAndType) {
    // Each case sets FontName (inheriting) or ToolTipText (not inheriting) on some layers; the lowest layer the
    // case names wins.
    enum Layer { Explicit, Own, Style, Class, Parent };
    struct Case {
        const char* name;
        std::string_view property;
        std::vector<Layer> layers;
        Value withoutGlobal;
        Value withGlobal;
    } cases[] = {
        {"explicit first", "FontName", {Explicit, Own, Style, Class, Parent}, "explicit", "explicit"},
        {"own attribute", "FontName", {Own, Style, Class, Parent}, "own", "own"},
        {"style over class", "FontName", {Style, Class, Parent}, "style", "style"},
        {"class", "FontName", {Class, Parent}, "class", "class"},
        {"parent for an inheriting property", "FontName", {Parent}, "parent", "parent"},
        {"no parent for others", "ToolTipText", {Parent}, std::nullopt, ""},
        {"global", "MaxWidth", {}, std::nullopt, ZinqPropertyValue::integer(1000000)},
        {"type zero number", "MinWidth", {}, std::nullopt, ZinqPropertyValue::integer(0)},
        {"type zero string", "Id", {}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto has = [&c](Layer layer) { return std::ranges::find(c.layers, layer) != c.layers.end(); };
        const std::string property(c.property);
        auto parent = make();
        auto element = make();
        parent->addChild(element);
        auto own = ZinqDefaults::defaults();
        auto style = has(Style) ? setOf({{"style", c.property}}) : ZinqDefaults::defaults();
        auto classDefaults = has(Class) ? setOf({{"class", c.property}}) : ZinqDefaults::defaults();
        if (has(Own))
            own = ZinqDefaults::defaultsWithProperties({{property, ZinqPropertyValue("own")}});
        own->addBaseDefaults(classDefaults);
        own->addBaseDefaults(style);
        element->setPropertyDefaults(own);
        if (has(Parent))
            parent->setValueForProperty(std::string("parent"), c.property);
        if (has(Explicit))
            element->setValueForProperty(std::string("explicit"), c.property);

        EXPECT_EQ(element->valueForProperty(c.property, false), c.withoutGlobal);
        EXPECT_EQ(element->valueForProperty(c.property), c.withGlobal);
        EXPECT_EQ(element->propertyWithName(c.property), c.withGlobal);
    }
}

TEST_F(ZinqElementTest, AnInheritedValueChangesWithTheParent) {
    auto parent = make(), child = make(), grandchild = make();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setPropertyDefaults(setOf({{"red", "TextColor"}}));
    EXPECT_EQ(grandchild->propertyWithName("TextColor"),
              ZinqPropertyValue(mac::Color::colorWithCalibratedRed(1, 0, 0)));

    parent->setValueForProperty(std::string("#0000ff"), "TextColor");
    EXPECT_EQ(grandchild->propertyWithName("TextColor"),
              ZinqPropertyValue(mac::Color::colorWithCalibratedRed(0, 0, 1)));

    // A new parent brings its own inherited values.
    auto other = make();
    other->setValueForProperty(std::string("#00ff00"), "TextColor");
    other->addChild(grandchild);
    EXPECT_EQ(grandchild->propertyWithName("TextColor"),
              ZinqPropertyValue(mac::Color::colorWithCalibratedRed(0, 1, 0)));
}

TEST_F(ZinqElementTest, LookedUpValuesAndAbsencesAreCachedUntilInvalidated) {
    auto element = make();
    auto own = ZinqDefaults::defaults();
    element->setPropertyDefaults(own);
    EXPECT_EQ(element->valueForProperty("FontName", false), std::nullopt);
    EXPECT_EQ(element->valueForProperty("Id"), ZinqPropertyValue(""));
    auto names = element->loadedPropertiesEnumerator();
    EXPECT_EQ(names, (std::vector<std::string>{"FontName", "Id"}));

    // A base added behind the element's back stays unseen until the cached absence is forgotten.
    own->addBaseDefaults(setOf({{"Serif", "FontName"}}));
    EXPECT_EQ(element->valueForProperty("FontName", false), std::nullopt);
    element->invalidateLoadedProperty("FontName");
    EXPECT_EQ(element->valueForProperty("FontName", false), ZinqPropertyValue("Serif"));
}

// An element reads many names (every one a layout asks, defaults included): each stays found, with its own value
// or absence, while others are dropped from the cache and read again in any order.
TEST_F(ZinqElementTest, ManyCachedNamesStayFoundWhileOthersAreDropped) {
    auto element = make();
    auto own = ZinqDefaults::defaults();
    element->setPropertyDefaults(own);
    constexpr int kNames = 150;
    const auto name = [](int i) { return "Name" + std::to_string(i); };
    for (int i = 0; i < kNames; ++i)
        EXPECT_EQ(element->valueForProperty(name(i), false), std::nullopt);
    // Every name gets a value behind the cache's back: only a dropped name sees it.
    ZinqDefaults::Properties values;
    for (int i = 0; i < kNames; ++i)
        values.emplace(name(i), ZinqPropertyValue(std::to_string(i)));
    own->addBaseDefaults(ZinqDefaults::defaultsWithProperties(values));
    std::vector<int> dropped;
    for (int i = 0; i < kNames; i += 3)
        dropped.push_back((i * 37) % kNames);
    for (const int i : dropped)
        element->invalidateLoadedProperty(name(i));
    for (int i = kNames - 1; i >= 0; --i) {
        SCOPED_TRACE(i);
        const bool wasDropped = std::find(dropped.begin(), dropped.end(), i) != dropped.end();
        EXPECT_EQ(element->valueForProperty(name(i), false),
                  wasDropped ? Value(ZinqPropertyValue(std::to_string(i))) : std::nullopt);
    }
    EXPECT_EQ(element->loadedPropertiesEnumerator().size(), static_cast<std::size_t>(kNames));
    element->invalidateAllLoadedProperties();
    EXPECT_EQ(element->valueForProperty(name(kNames - 1), false), ZinqPropertyValue(std::to_string(kNames - 1)));
    EXPECT_EQ(element->loadedPropertiesEnumerator().size(), 1u);
}

TEST_F(ZinqElementTest, ExplicitValuesAreConvertedRemovedAndKeptAsBindings) {
    auto element = make();
    element->setPropertyDefaults(setOf({{"10", "MinWidth"}}));

    element->setValueForProperty(std::string("25"), "MinWidth");
    EXPECT_EQ(element->intValueForProperty("MinWidth"), 25);
    element->setValueForProperty(std::nullopt, "MinWidth");
    EXPECT_EQ(element->intValueForProperty("MinWidth"), 10) << "the attribute shows again";

    element->setValueForProperty(std::string("~Width"), "MinWidth");
    ASSERT_TRUE(element->explicitValueForProperty("MinWidth")->isBinding());
    host->bindings["Width"] = "40";
    EXPECT_EQ(element->intValueForProperty("MinWidth"), 40);
    host->bindings["Width"] = "41";
    EXPECT_EQ(element->intValueForProperty("MinWidth"), 41) << "a bound value is evaluated on every read";

    element->setValueForProperty(std::string("~Width"), "Text", false);
    EXPECT_EQ(element->text(), "~Width");
}

// A bound Collapsed is read again only when a name it reads has changed, but then always: through the element's
// own values, its parents', the host's tables (which note their changes) or a new parent.
TEST_F(ZinqElementTest, ABoundCollapsedFollowsEveryChangeOfWhatItReads) {
    auto top = make(), other = make(), leaf = make();
    top->addChild(leaf);
    host->bindings = {{"Hide", "false"}};
    leaf->setValueForProperty(std::string("~Hide"), "Collapsed");
    EXPECT_FALSE(leaf->isCollapsed());
    EXPECT_FALSE(leaf->isCollapsed()) << "read again, nothing changed";

    top->setValueForBinding(std::string("true"), "Hide");
    EXPECT_TRUE(leaf->isCollapsed()) << "a parent's value";
    leaf->setValueForBinding(std::string("false"), "Hide");
    EXPECT_FALSE(leaf->isCollapsed()) << "the element's own value";
    leaf->setValueForBinding(std::nullopt, "Hide");
    EXPECT_TRUE(leaf->isCollapsed()) << "its own value gone, the parent's again";

    other->setValueForBinding(std::string("false"), "Hide");
    other->addChild(leaf);
    EXPECT_FALSE(leaf->isCollapsed()) << "another parent";
    other->setValueForBinding(std::nullopt, "Hide");
    host->bindings["Hide"] = "true";
    ZinqBindingChanges::noteChanged("Hide");
    EXPECT_TRUE(leaf->isCollapsed()) << "the host's table";

    // Another binding, or a plain value, in its place.
    leaf->setValueForProperty(std::string("~Show"), "Collapsed");
    EXPECT_FALSE(leaf->isCollapsed()) << "a name no one has";
    leaf->setValueForProperty(std::string("true"), "Collapsed");
    EXPECT_TRUE(leaf->isCollapsed());
}

TEST_F(ZinqElementTest, BindingNamesResolveThroughTheElementItsParentsAndTheHost) {
    auto top = make(), middle = make(), leaf = make();
    top->addChild(middle);
    middle->addChild(leaf);
    host->bindings = {{"Model", "host"}, {"Only", "host only"}};
    leaf->setValueForProperty(std::string("~Model"), "Text");

    EXPECT_EQ(leaf->text(), "host");
    top->setValueForBinding(std::string("top"), "Model");
    EXPECT_EQ(leaf->text(), "top");
    middle->setValueForBinding(std::string("middle"), "Model");
    EXPECT_EQ(leaf->text(), "middle");
    leaf->setValueForBinding(std::string("leaf"), "Model");
    EXPECT_EQ(leaf->text(), "leaf");
    leaf->setValueForBinding(std::nullopt, "Model");
    EXPECT_EQ(leaf->text(), "middle");

    EXPECT_EQ(leaf->valueForBinding("Model"), "middle");
    EXPECT_EQ(leaf->valueForBinding("Only"), std::nullopt) << "never asks the host";
    EXPECT_EQ(leaf->resolveBinding("Only"), "host only");
    EXPECT_EQ(leaf->resolveBinding("Nobody"), std::nullopt);

    leaf->setValueForProperty(std::string("~Nobody"), "Text");
    EXPECT_EQ(leaf->text(), "undefined");
    EXPECT_GE(host->count("resolveBinding"), 1u);
}

TEST_F(ZinqElementTest, ChangedBindingsRunTheirChangeHandlingAtTheNextLayout) {
    auto top = make(), element = make(), unread = make();
    top->addChild(element);
    top->addChild(unread);
    auto border = std::make_shared<JovView>();
    element->setViews(border, std::make_shared<JovView>());
    host->bindings["Shown"] = "true";
    element->setValueForProperty(std::string("~Shown"), "Visible");
    unread->setValueForProperty(std::string("~Shown"), "Visible");
    ASSERT_TRUE(element->isVisible());
    ASSERT_FALSE(border->isHidden());

    host->bindings["Shown"] = "false";
    host->clear();
    top->updateLayoutAll();
    EXPECT_TRUE(border->isHidden());
    EXPECT_EQ(host->count("scheduleUpdate"), 0u) << "the layout is running already";
    const auto reread = element->loadedPropertiesEnumerator();
    EXPECT_NE(std::ranges::find(reread, "Visible"), reread.end()) << "the changed binding is read again";

    // An unchanged binding is left cached.
    host->bindings["Shown"] = "false";
    const auto before = element->loadedPropertiesEnumerator();
    top->updateLayoutAll();
    EXPECT_EQ(element->loadedPropertiesEnumerator(), before);

    // Element binding values reach bound properties at the next layout too.
    element->setValueForBinding(std::string("true"), "Shown");
    EXPECT_TRUE(border->isHidden());
    top->updateLayoutAll();
    EXPECT_FALSE(border->isHidden());
}

// The walk skips branches where it found no binding last time; a binding that comes later, deep down or with a
// new child, is still seen at the next layout.
TEST_F(ZinqElementTest, BindingsThatComeAfterAWalkAreStillFound) {
    auto top = make(), panel = make(), leaf = make();
    top->addChild(panel);
    panel->addChild(leaf);
    auto leafBorder = std::make_shared<JovView>();
    leaf->setViews(leafBorder, std::make_shared<JovView>());
    top->updateLayoutAll();

    struct Case {
        const char* name;
        std::function<std::shared_ptr<JovView>()> bind;
    } cases[] = {
        {"a binding read deep down after the walk",
         [&] {
             leaf->setValueForProperty(std::string("~Shown"), "Visible");
             return leafBorder;
         }},
        {"a new child with a binding",
         [&] {
             auto child = make();
             auto border = std::make_shared<JovView>();
             child->setViews(border, std::make_shared<JovView>());
             child->setValueForProperty(std::string("~Shown"), "Visible");
             EXPECT_TRUE(child->isVisible());
             leaf->addChild(child);
             return border;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->bindings["Shown"] = "true";
        leaf->setValueForProperty(std::nullopt, "Visible");
        // Two walks: the first finds the branches still marked from before and clears their marks.
        top->updateLayoutAll();
        top->updateLayoutAll();
        const std::shared_ptr<JovView> border = c.bind();
        ASSERT_FALSE(border->isHidden());
        host->bindings["Shown"] = "false";
        top->updateLayoutAll();
        EXPECT_TRUE(border->isHidden());
        host->setBinding("Shown", "true");
        top->updateChangedBindings();
        EXPECT_FALSE(border->isHidden()) << "outside a layout too";
    }
}

// After changes of binding values alone (a progress tick) the walk evaluates only the bindings that read a changed
// name; the rest keep their values without asking the host. A change of every name, or a full layout, looks at all.
TEST_F(ZinqElementTest, AWalkAfterValueChangesEvaluatesOnlyTheBindingsOfChangedNames) {
    auto top = make(), bar = make(), title = make();
    top->addChild(bar);
    top->addChild(title);
    auto barBorder = std::make_shared<JovView>(), titleBorder = std::make_shared<JovView>();
    bar->setViews(barBorder, std::make_shared<JovView>());
    title->setViews(titleBorder, std::make_shared<JovView>());
    host->setBinding("BarShown", "true");
    host->setBinding("TitleShown", "true");
    bar->setValueForProperty(std::string("~BarShown"), "Visible");
    title->setValueForProperty(std::string("~TitleShown"), "Visible");
    top->updateLayoutAll();
    ASSERT_FALSE(barBorder->isHidden());
    ASSERT_FALSE(titleBorder->isHidden());
    const auto resolved = [&](const std::string& name) {
        std::size_t count = 0;
        for (const auto& call : host->callsOf("resolveBinding"))
            count += call.text == name ? 1 : 0;
        return count;
    };

    host->clear();
    host->setBinding("BarShown", "false");
    top->updateChangedBindings();
    EXPECT_TRUE(barBorder->isHidden());
    EXPECT_EQ(resolved("TitleShown"), 0u) << "no name it reads changed";

    // A value written without a note is seen by the next full layout, which looks at every binding.
    host->bindings["TitleShown"] = "false";
    top->updateChangedBindings();
    EXPECT_FALSE(titleBorder->isHidden());
    top->updateLayoutAll();
    EXPECT_TRUE(titleBorder->isHidden());

    host->bindings["BarShown"] = "true";
    host->bindings["TitleShown"] = "true";
    host->clear();
    ZinqBindingChanges::noteAllChanged();
    top->updateChangedBindings();
    EXPECT_FALSE(barBorder->isHidden());
    EXPECT_FALSE(titleBorder->isHidden());
    EXPECT_GT(resolved("TitleShown"), 0u);

    // An element's own binding values are noted too.
    host->clear();
    title->setValueForBinding(std::string("false"), "TitleShown");
    top->updateChangedBindings();
    EXPECT_TRUE(titleBorder->isHidden());
    EXPECT_EQ(resolved("BarShown"), 0u);
}

// After changes of binding values alone, the walk opens only the subtrees where a binding reads a changed name (a
// value nothing reads opens none), and still finds what came after the last walk: a binding loaded later, a child
// added, a collapsed panel shown again, a change of every name.
TEST_F(ZinqElementTest, AWalkAfterValueChangesOpensOnlyTheSubtreesThatReadAChangedName) {
    auto top = make(), quiet = make(), busy = make(), meter = make(), folded = make(), hidden = make();
    top->addChild(quiet);
    top->addChild(busy);
    busy->addChild(meter);
    top->addChild(folded);
    folded->addChild(hidden);
    auto quietBorder = std::make_shared<JovView>(), meterBorder = std::make_shared<JovView>(),
         hiddenBorder = std::make_shared<JovView>();
    quiet->setViews(quietBorder, std::make_shared<JovView>());
    meter->setViews(meterBorder, std::make_shared<JovView>());
    hidden->setViews(hiddenBorder, std::make_shared<JovView>());
    for (const char* name : {"QuietShown", "MeterShown", "HiddenShown", "Folded"})
        host->setBinding(name, "true");
    quiet->setValueForProperty(std::string("~QuietShown"), "Visible");
    meter->setValueForProperty(std::string("~MeterShown"), "Visible");
    hidden->setValueForProperty(std::string("~HiddenShown"), "Visible");
    folded->setValueForProperty(std::string("~Folded"), "Collapsed");
    top->updateLayoutAll();
    top->updateChangedBindings();
    const auto opened = [&](const std::function<void()>& change) {
        const std::uint64_t before = ZinqBaseElement::bindingWalkVisits();
        change();
        top->updateChangedBindings();
        return ZinqBaseElement::bindingWalkVisits() - before;
    };

    EXPECT_EQ(opened([&] { host->setBinding("NobodyReadsThis", "1"); }), 0u);
    EXPECT_EQ(opened([] {}), 0u);
    // The meter's branch only: the top, its panel and itself.
    EXPECT_EQ(opened([&] { host->setBinding("MeterShown", "false"); }), 3u);
    EXPECT_TRUE(meterBorder->isHidden());
    EXPECT_EQ(opened([&] { host->setBinding("MeterShown", "false"); }), 3u) << "noted, though the same value";
    EXPECT_FALSE(quietBorder->isHidden());

    // A binding read after the walk, deep in a branch the walk knew.
    auto late = make();
    auto lateBorder = std::make_shared<JovView>();
    late->setViews(lateBorder, std::make_shared<JovView>());
    meter->addChild(late);
    host->setBinding("LateShown", "true");
    late->setValueForProperty(std::string("~LateShown"), "Visible");
    ASSERT_TRUE(late->isVisible());
    opened([] {});
    EXPECT_GT(opened([&] { host->setBinding("LateShown", "false"); }), 0u);
    EXPECT_TRUE(lateBorder->isHidden());

    // A collapsed panel is opened when its own binding's name changes; shown again, its children are walked too.
    host->setBinding("HiddenShown", "false");
    EXPECT_EQ(opened([] {}), 0u) << "inside a collapsed panel: not looked at";
    EXPECT_FALSE(hiddenBorder->isHidden());
    opened([&] { host->setBinding("Folded", "false"); });
    EXPECT_FALSE(folded->isCollapsed());
    top->updateLayoutAll();
    EXPECT_TRUE(hiddenBorder->isHidden());
    opened([&] { host->setBinding("HiddenShown", "true"); });
    EXPECT_FALSE(hiddenBorder->isHidden());

    // A change of every name opens every branch that holds a binding.
    EXPECT_GE(opened([] { ZinqBindingChanges::noteAllChanged(); }), 6u);
}

TEST_F(ZinqElementTest, ValidationSkipsCollapsedSubtrees) {
    auto top = make(), panel = make(), inner = make();
    top->addChild(panel);
    panel->addChild(inner);
    auto border = std::make_shared<mac::View>();
    inner->setViews(border, nullptr);
    host->bindings["Shown"] = "true";
    inner->setValueForProperty(std::string("~Shown"), "Visible");
    ASSERT_TRUE(inner->isVisible());
    panel->setValueForProperty(std::string("true"), "Collapsed");

    host->bindings["Shown"] = "false";
    top->updateLayoutAll();
    EXPECT_FALSE(border->isHidden());
    const auto cached = inner->loadedPropertiesEnumerator();
    EXPECT_NE(std::ranges::find(cached, "Visible"), cached.end()) << "the stale binding is still cached";
}

TEST_F(ZinqElementTest, ChangesThatAreNotFullyHandledScheduleOneMergedLayout) {
    auto top = make();
    auto element = make();
    top->addChild(element);
    auto border = std::make_shared<JovView>();
    element->setViews(border, std::make_shared<JovView>());
    host->setRoot(top);
    host->clear();

    element->setValueForProperty(std::string("false"), "Visible");
    EXPECT_TRUE(border->isHidden());
    EXPECT_EQ(host->count("scheduleUpdate"), 0u);

    struct Case {
        const char* property;
        const char* value;
    } cases[] = {{"Collapsed", "true"}, {"MinWidth", "3"}, {"ToolTipText", "Help"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        element->setValueForProperty(std::string(c.value), c.property);
    }
    EXPECT_EQ(host->count("scheduleUpdate"), 3u);
    EXPECT_EQ(border->toolTip(), "Help");
    endEvent();
    EXPECT_EQ(host->layoutsRun, 1);

    element->setValueForProperty(std::string(""), "ToolTipText");
    EXPECT_EQ(border->toolTip(), "");
    host->setRoot(nullptr);
}

TEST_F(ZinqElementTest, TrueVisibilityAndDisablingLookAtEveryAncestor) {
    auto top = make(), panel = make(), leaf = make();
    top->addChild(panel);
    panel->addChild(leaf);
    EXPECT_TRUE(leaf->isTrueVisible());
    EXPECT_FALSE(leaf->isTrueDisabled());

    panel->setValueForProperty(std::string("true"), "Collapsed");
    EXPECT_TRUE(leaf->isVisible());
    EXPECT_FALSE(leaf->isTrueVisible());
    panel->setValueForProperty(std::nullopt, "Collapsed");
    top->setPropertyDefaults(setOf({{"false", "Visible"}}));
    EXPECT_FALSE(leaf->isTrueVisible());

    top->setValueForProperty(std::string("true"), "Disabled");
    EXPECT_TRUE(leaf->isTrueDisabled());
    EXPECT_FALSE(leaf->isDisabled());

    // Values that only the global defaults give never count: Visible is true there.
    EXPECT_FALSE(leaf->parentChainIncludesValue(ZinqPropertyValue::boolean(true), "Visible"));
}

TEST_F(ZinqElementTest, LayoutDirectionInheritsFromTheRoot) {
    auto top = make(), leaf = make();
    top->addChild(leaf);
    EXPECT_TRUE(leaf->isLeftToRight());
    top->setValueForProperty(std::string("RightToLeft"), "LayoutDirection");
    EXPECT_TRUE(leaf->isRightToLeft());
    EXPECT_FALSE(leaf->isLeftToRight());
    EXPECT_EQ(leaf->stringForEnumProperty("LayoutDirection"), "RightToLeft");
    EXPECT_EQ(leaf->stringForEnumProperty("HorizontalAlignment"), "Left");
    leaf->setValueForProperty(std::string("LeftToRight"), "LayoutDirection");
    EXPECT_TRUE(leaf->isLeftToRight());
}

TEST_F(ZinqElementTest, TypedReadsOfTheWrongKindAreReportedAndConverted) {
    ZinqAssertionRecorder assertions;
    auto element = make();
    element->setValueForProperty(std::string("12abc"), "Id");
    element->setValueForProperty(std::string("7"), "MinWidth");

    EXPECT_EQ(element->intValueForProperty("Id"), 12);
    EXPECT_EQ(element->stringValueForProperty("MinWidth"), "7");
    EXPECT_EQ(assertions.take(),
              (std::vector<std::string>{"Id is not a number property.", "MinWidth is not a string property."}));

    EXPECT_EQ(element->intPropertyWithName("MinWidth"), 7);
    EXPECT_FLOAT_EQ(element->floatPropertyWithName("MinWidth"), 7.0f);
    EXPECT_TRUE(element->boolPropertyWithName("Visible"));
    EXPECT_EQ(element->stringPropertyWithName("Id"), "12abc");
    EXPECT_TRUE(assertions.take().empty());
}

TEST_F(ZinqElementTest, TakePropertyCopiesTheEffectiveValueWithoutChangeHandling) {
    auto source = make(), target = make();
    host->bindings["Title"] = "Welcome";
    source->setValueForProperty(std::string("~Title"), "Text");
    EXPECT_EQ(target->text(), "");
    host->clear();

    target->takeProperty("Text", source);
    EXPECT_EQ(target->text(), "Welcome");
    EXPECT_EQ(target->explicitValueForProperty("Text"), ZinqPropertyValue("Welcome"));
    EXPECT_EQ(host->count("scheduleUpdate"), 0u);
    host->bindings["Title"] = "Changed";
    EXPECT_EQ(target->text(), "Welcome") << "the value was copied, not the binding";
}

} // namespace
