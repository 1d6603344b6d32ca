// The element tree: children and their limit, parent and root, lookup by Id with its memo, gathered text, the
// default-button rule, highlight, stored objects and tear-down.

#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/ZinqElementTestSupport.h"
#include "zinq/views/JovView.h"

#include "mac/appkit/Window.h"
#include "zinq/resources/ZinqDefaults.h"

#include <gtest/gtest.h>

namespace {

using Pointer = ZinqElement::Pointer;

TEST_F(ZinqElementTest, ChildrenAreRefusedOnceTheElementIsFull) {
    struct Case {
        const char* kind;
        std::shared_ptr<ZinqBaseElement> parent;
        // How many of the three offered children should stick. For the base kind and the container
        // this is also their limit; for the panel, 3 is only the number offered.
        int accepted;
    } cases[] = {
        {"base", make<ZinqBaseElement>(), 0},
        {"container", make<TestContainer>(), 1},
        {"panel", make<TestPanel>(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<Pointer> offered;
        for (int i = 0; i < 3; ++i) {
            offered.push_back(make());
            // The container, for example, takes the child at i = 0 and answers full for i = 1 and
            // i = 2.
            EXPECT_EQ(c.parent->addChild(offered.back()), i < c.accepted ? kZinqChildAdded : kZinqElementFull);
        }
        EXPECT_EQ(c.parent->childCount(), c.accepted);
        // The accepted children are the first ones offered, in the order they were added, so a
        // refusal leaves no gap or empty slot in the list.
        EXPECT_EQ(c.parent->children(), std::vector<Pointer>(offered.begin(), offered.begin() + c.accepted));
        for (int i = c.accepted; i < 3; ++i)
            EXPECT_EQ(offered[i]->parent(), nullptr);
        // Full elements refuse insertion too; the panel never fills.
        EXPECT_EQ(c.parent->insertChild(make(), 0), c.accepted < 3 ? kZinqElementFull : kZinqChildAdded);
        // A full element refuses its own child as well, and the child stays where it was.
        if (c.accepted > 0 && c.accepted < 3) {
            // Only the container gets here. Adding a child again is normally a move, but a refused
            // move must change neither the list nor the child's parent link, so the element may
            // not detach the child before it has decided.
            EXPECT_EQ(c.parent->addChild(offered.front()), kZinqElementFull);
            EXPECT_EQ(c.parent->insertChild(offered.front(), 0), kZinqElementFull);
            EXPECT_EQ(c.parent->children(), std::vector<Pointer>(offered.begin(), offered.begin() + c.accepted));
            EXPECT_EQ(offered.front()->parent(), c.parent);
        }
    }
}

TEST_F(ZinqElementTest, InsertionKeepsDocumentOrderAndIndexesOutsideTheListAnswerNone) {
    auto panel = make();
    auto a = make("a"), b = make("b"), c = make("c");
    panel->addChild(a);
    panel->addChild(c);
    // Index 1 is the place between a and c; c shifts to index 2.
    EXPECT_EQ(panel->insertChild(b, 1), kZinqChildAdded);
    EXPECT_EQ(panel->children(), (std::vector<Pointer>{a, b, c}));
    EXPECT_EQ(panel->childAtIndex(2), c);
    // The index equal to the child count is already outside the list, and asking for it is
    // allowed: the answer is null.
    EXPECT_EQ(panel->childAtIndex(3), nullptr);
    EXPECT_EQ(b->parent(), panel);

    // Inserting a child that is already there moves it instead of listing it twice.
    EXPECT_EQ(panel->insertChild(c, 0), kZinqChildAdded);
    // The list was a, b, c; c leaves index 2 and lands at index 0, so the count stays 3 and the
    // other two keep their order.
    EXPECT_EQ(panel->children(), (std::vector<Pointer>{c, a, b}));
    EXPECT_EQ(c->parent(), panel);
}

TEST_F(ZinqElementTest, CharacterElementsBecomeTextUnlessTheParentWantsThem) {
    auto text = make();
    auto space = make<TestSpace>();
    text->addText("Hello,");
    // The answer is the same as for a listed child, so the result alone does not tell a caller
    // that the element was turned into text. The space is appended to what was gathered before,
    // giving "Hello, " with no child and no parent link.
    EXPECT_EQ(text->addChild(space), kZinqChildAdded);
    EXPECT_EQ(text->childCount(), 0);
    EXPECT_EQ(space->parent(), nullptr);
    EXPECT_EQ(text->text(), "Hello, ");

    // Even a full element takes a character element's text.
    auto full = make<ZinqBaseElement>();
    EXPECT_EQ(full->addChild(make<TestSpace>()), kZinqChildAdded);
    EXPECT_EQ(full->text(), " ");

    auto rich = make<TestRichText>();
    // The same space can be offered again because it never got a parent above. This parent keeps
    // it as a real child instead of taking its character.
    EXPECT_EQ(rich->addChild(space), kZinqChildAdded);
    EXPECT_EQ(rich->children(), std::vector<Pointer>{space});
    EXPECT_EQ(rich->text(), "");
}

TEST_F(ZinqElementTest, AChildMovesBetweenParentsAndRootClimbsToTheTop) {
    auto top = make("top"), left = make("left"), right = make("right"), leaf = make("leaf");
    top->addChild(left);
    top->addChild(right);
    left->addChild(leaf);
    // The root is found by following parents, here two steps from leaf to top. An element without
    // a parent is its own root.
    EXPECT_EQ(leaf->root(), top);
    EXPECT_EQ(top->root(), top);

    // Adding a child that has another parent takes it out of that parent's list first, so an
    // element is never listed in two places.
    right->addChild(leaf);
    EXPECT_EQ(left->childCount(), 0);
    EXPECT_EQ(right->children(), std::vector<Pointer>{leaf});
    EXPECT_EQ(leaf->parent(), right);

    // Removal cuts only the link between top and right. The subtree below right stays whole, so
    // right becomes the root that leaf reaches.
    top->removeChild(right);
    EXPECT_EQ(right->parent(), nullptr);
    EXPECT_EQ(leaf->root(), right);

    // Not a child: nothing happens.
    top->removeChild(leaf);
    EXPECT_EQ(leaf->parent(), right);
}

TEST_F(ZinqElementTest, AnElementCannotBecomeItsOwnDescendant) {
    ZinqAssertionRecorder assertions;
    auto top = make(), middle = make(), leaf = make();
    top->addChild(middle);
    middle->addChild(leaf);
    // Taking top below leaf would close the ring top, middle, leaf, top, which has no topmost
    // element for root() to reach. The next line tries the shortest ring, an element inside
    // itself.
    EXPECT_EQ(leaf->addChild(top), kZinqElementFull);
    EXPECT_EQ(middle->addChild(middle), kZinqElementFull);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(leaf->childCount(), 0);
    // One assertion for each of the two refusals. The result code is the one a full element gives,
    // so the assertion is what marks these as misuse.
    EXPECT_EQ(assertions.take().size(), 2u);
}

TEST_F(ZinqElementTest, ARemovedChildLivesUntilTheEventEndsAndLeavesTheViewTree) {
    auto panel = make();
    auto child = make();
    auto superview = std::make_shared<mac::View>();
    auto border = std::make_shared<mac::View>();
    superview->addSubview(border);
    child->setViews(border, nullptr);
    panel->addChild(child);
    std::weak_ptr<ZinqBaseElement> weakChild = child;
    // The test gives up its own reference, so from here on the weak pointer shows what the element
    // code itself keeps alive.
    child.reset();

    // The border leaves its superview at once, while the child object is held until the event
    // ends. Code that still works with the child during the event therefore keeps a live object.
    panel->removeAllChildren();
    EXPECT_EQ(panel->childCount(), 0);
    EXPECT_TRUE(superview->subviews().empty());
    EXPECT_FALSE(weakChild.expired());
    endEvent();
    EXPECT_TRUE(weakChild.expired());
}

TEST_F(ZinqElementTest, IdLookupFindsTheFirstMatchInDocumentOrderAndRemembersIt) {
    auto top = make("top");
    auto first = make("twin"), second = make("twin"), holder = make("holder");
    // Document order goes down before it goes across: first lies two levels deep under holder, yet
    // it comes before second, which is a direct child of top added after holder.
    top->addChild(holder);
    holder->addChild(first);
    top->addChild(second);

    EXPECT_EQ(top->findElementWithId("twin"), first);
    EXPECT_EQ(top->findElementWithIdMemoize().count("twin"), 1u);
    EXPECT_EQ(top->findElementWithId("nowhere"), nullptr);
    // Only hits enter the memo. A remembered miss would hide an element that is added later, as
    // the end of this test shows.
    EXPECT_EQ(top->findElementWithIdMemoize().count("nowhere"), 0u);

    // A search from another subtree is answered by the root's memo.
    EXPECT_EQ(second->findElementWithId("twin"), first);
    // No one has looked up holder from top yet, so the memo cannot answer and the search below
    // second finds nothing. After the lookup from top on the next line, the same call succeeds;
    // the order of these three lines matters.
    EXPECT_EQ(second->findElementWithId("holder"), nullptr) << "holder lies outside the search";
    EXPECT_EQ(top->findElementWithId("holder"), holder);
    EXPECT_EQ(second->findElementWithId("holder"), holder);

    // A miss was not remembered, so an element added later is found.
    auto late = make("nowhere");
    second->addChild(late);
    EXPECT_EQ(top->findElementWithId("nowhere"), late);
}

TEST_F(ZinqElementTest, IdLookupStillAnswersARemovedElementUntilTheMemoIsCleared) {
    auto top = make("top");
    auto first = make("twin"), second = make("twin");
    top->addChild(first);
    top->addChild(second);
    // This lookup puts first into the memo. Without it the removal below would leave nothing to
    // remember, and the next search would find second straight away.
    ASSERT_EQ(top->findElementWithId("twin"), first);

    top->removeChild(first);
    // Removing a child does not touch the memo, so code that changes the tree and needs fresh
    // answers has to clear it.
    EXPECT_EQ(top->findElementWithId("twin"), first);
    top->clearCachedElementIds();
    EXPECT_EQ(top->findElementWithId("twin"), second);

    // The memo does not keep a removed element alive; once it is gone the search runs again.
    auto third = make("three");
    top->insertChild(third, 0);
    ASSERT_EQ(top->findElementWithId("three"), third);
    top->removeChild(third);
    // Both the test's reference and the one held until the end of the event must go before the
    // element can die, hence the reset and then endEvent().
    std::weak_ptr<ZinqBaseElement> weakThird = third;
    third.reset();
    endEvent();
    EXPECT_TRUE(weakThird.expired());
    // The memo still had an entry for this Id, but its element is gone. Such an entry counts as no
    // answer, and the new search finds nothing.
    EXPECT_EQ(top->findElementWithId("three"), nullptr);
}

TEST_F(ZinqElementTest, IdLookupHonoursTheDepthLimitAndIdPaths) {
    auto top = make("top"), group = make("group"), field = make("field"), other = make("other");
    top->addChild(group);
    group->addChild(field);
    top->addChild(other);

    // The number is how many levels below the start are searched: 0 is the start alone, 1 adds its
    // children, 2 its grandchildren. For each Id the lookup that is too shallow comes before the
    // one that finds it, so a remembered hit cannot be what answers it.
    EXPECT_EQ(top->findElementWithId("top", 0, top), top);
    EXPECT_EQ(top->findElementWithId("group", 0, top), nullptr);
    EXPECT_EQ(top->findElementWithId("group", 1, top), group);
    EXPECT_EQ(top->findElementWithId("field", 1, top), nullptr);
    EXPECT_EQ(top->findElementWithId("field", 2, top), field);

    EXPECT_EQ(top->findElementWithIdPath({}), nullptr);
    // Each Id in the path is looked up from the element the previous one gave. A missing step at
    // either end makes the whole path fail; there is no partial answer such as group.
    EXPECT_EQ(top->findElementWithIdPath({"group", "field"}), field);
    EXPECT_EQ(top->findElementWithIdPath({"group", "missing"}), nullptr);
    EXPECT_EQ(top->findElementWithIdPath({"missing", "field"}), nullptr);
}

TEST_F(ZinqElementTest, IdsComeFromTheWholeChainAndParentIdIgnoresGlobalDefaults) {
    auto top = make();
    auto child = make();
    top->addChild(child);
    // The Id is given as a property default, not set on the element itself, and hasId, elementId
    // and the tree search must all see it there.
    child->setPropertyDefaults(ZinqDefaults::defaultsWithValuesAndKeys({{"fromMarkup", ZinqPropertyName::Id}}));

    EXPECT_TRUE(child->hasId("fromMarkup"));
    EXPECT_EQ(child->elementId(), "fromMarkup");
    EXPECT_EQ(top->findElementWithId("fromMarkup"), child);
    // The parent exists but has no Id of its own, and a global default does not count as one. On
    // the next line the reason is different: top has no parent at all.
    EXPECT_EQ(child->parentId(), std::nullopt);
    EXPECT_EQ(top->parentId(), std::nullopt);
    top->setValueForProperty(std::string("page"), ZinqPropertyName::Id);
    EXPECT_EQ(child->parentId(), "page");
}

TEST_F(ZinqElementTest, TextAttributeHidesGatheredCharacterData) {
    // An optional without a value means that the step is skipped for this case, so the attribute
    // is never given or no text is ever added.
    struct Case {
        std::optional<std::string> attribute;
        std::optional<std::string> gathered;
        std::string expected;
    } cases[] = {
        {"Attribute", "gathered", "Attribute"},   {"", "gathered", "gathered"},
        {std::nullopt, "gathered", "gathered"},   {std::nullopt, std::nullopt, ""},
        {"Attribute", std::nullopt, "Attribute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto element = make();
        if (c.attribute)
            element->setPropertyDefaults(ZinqDefaults::defaultsWithValuesAndKeys({{*c.attribute, "Text"}}));
        if (c.gathered)
            element->addText(*c.gathered);
        EXPECT_EQ(element->text(), c.expected);
    }
    auto element = make();
    element->addText("one");
    element->addText(" two");
    // Setting the text replaces everything gathered so far, here the joined "one two", while
    // addText appends.
    element->setText("three");
    EXPECT_EQ(element->gatheredText(), "three");
}

TEST_F(ZinqElementTest, SettingADefaultButtonClearsEveryOtherInTheTree) {
    // next sits one level deeper than back, inside nested, so clearing only the siblings of the
    // new default button would not be enough.
    auto top = make(), next = make("next"), back = make("back"), nested = make();
    top->addChild(back);
    top->addChild(nested);
    nested->addChild(next);
    // Markup attributes run no change handling, so two of them may both be true.
    back->setPropertyDefaults(ZinqDefaults::defaultsWithValuesAndKeys({{"true", "IsDefaultButton"}}));
    next->setPropertyDefaults(ZinqDefaults::defaultsWithValuesAndKeys({{"true", "IsDefaultButton"}}));
    EXPECT_EQ(top->findDefaultButton(), back);

    // Forgets the calls recorded while the tree was built, so the count checked below comes from
    // the property change alone.
    host->clear();
    // next already reads true through its markup value. Setting the same value explicitly must
    // still run the change handling that clears back.
    next->setValueForProperty(std::string("true"), "IsDefaultButton");
    EXPECT_TRUE(next->boolValueForProperty("IsDefaultButton"));
    EXPECT_FALSE(back->boolValueForProperty("IsDefaultButton"));
    // back is cleared by storing an explicit false on it. Its markup value is still true and would
    // show through again if the explicit value were merely taken away.
    EXPECT_EQ(back->explicitValueForProperty("IsDefaultButton"), ZinqPropertyValue::boolean(false));
    EXPECT_EQ(top->findDefaultButton(), next);
    EXPECT_GE(host->count("scheduleUpdate"), 1u);

    back->setValueForProperty(std::string("true"), "IsDefaultButton");
    EXPECT_EQ(top->findDefaultButton(), back);
    EXPECT_FALSE(next->boolValueForProperty("IsDefaultButton"));
}

TEST_F(ZinqElementTest, ForceDefaultButtonPressesTheWindowsDefaultButton) {
    auto window = mac::Window::create(mac::Rect::make(0, 0, 300, 200), mac::kTitledWindowMask);
    auto button = std::make_shared<PressCountingView>();
    auto border = std::make_shared<mac::View>();
    window->contentView()->addSubview(border);
    window->contentView()->addSubview(button);
    window->setDefaultButton(button);

    auto element = make();
    // The test hands the element no window; its border view, which sits in the window's content
    // view, is what ties it to one.
    element->setViews(border, nullptr);
    element->forceDefaultButton();
    EXPECT_EQ(button->presses, 1);

    // A hidden default button is not pressed, so the count stays at 1.
    button->setHidden(true);
    element->forceDefaultButton();
    EXPECT_EQ(button->presses, 1);

    // An element without a window has nothing to press.
    make()->forceDefaultButton();
}

TEST_F(ZinqElementTest, HighlightReachesEveryDescendantAndRedrawsTheView) {
    auto top = make(), child = make(), grandchild = make();
    top->addChild(child);
    child->addChild(grandchild);
    auto border = std::make_shared<JovView>();
    top->setViews(border, std::make_shared<JovView>());

    top->setHighlighted(true);
    EXPECT_TRUE(child->highlighted());
    EXPECT_TRUE(grandchild->highlighted());
    EXPECT_TRUE(border->needsDisplay());
    // Highlight travels downwards only: clearing it on child reaches grandchild but leaves top as
    // it was.
    child->setHighlighted(false);
    EXPECT_TRUE(top->highlighted());
    EXPECT_FALSE(grandchild->highlighted());
}

TEST_F(ZinqElementTest, AStoredObjectIsOwnedUntilReplaced) {
    auto element = make();
    auto first = std::make_shared<std::string>("first");
    std::weak_ptr<std::string> weakFirst = first;
    // The reference is moved in, which leaves the element as the only owner; the weak pointer then
    // shows when the element lets go.
    element->setStoredObject(std::move(first));
    // The object is stored without its type, so the reader must cast it back to the type that was
    // put in. Further down an int takes the place of the string.
    EXPECT_EQ(*std::static_pointer_cast<std::string>(element->storedObject()), "first");
    EXPECT_FALSE(weakFirst.expired());
    element->setStoredObject(std::make_shared<int>(2));
    EXPECT_TRUE(weakFirst.expired());
}

TEST_F(ZinqElementTest, TearingDownATreeFreesEveryElementViewAndBinding) {
    // Weak pointers to void let one list watch windows, elements, views and stored objects without
    // keeping them alive.
    std::vector<std::weak_ptr<void>> watched;
    std::weak_ptr<ZinqBaseElement> survivorParentCheck;
    std::shared_ptr<ZinqBaseElement> survivor;
    {
        auto window = mac::Window::create(mac::Rect::make(0, 0, 100, 100), mac::kTitledWindowMask);
        auto top = make("top");
        top->setWindow(window);
        top->setViews(nullptr, window->contentView());
        host->setRoot(top);
        watched.push_back(window);
        watched.push_back(top);
        for (int i = 0; i < 3; ++i) {
            auto group = make("group" + std::to_string(i));
            top->addChild(group);
            auto leaf = make("leaf" + std::to_string(i));
            group->addChild(leaf);
            auto border = std::make_shared<mac::View>();
            window->contentView()->addSubview(border);
            leaf->setViews(border, std::make_shared<mac::View>());
            border->addSubview(leaf->contentView());
            // Both properties are bound, but only Caption gets a value below. Text therefore reads
            // "x", while Visible has nothing to resolve to and the leaf counts as hidden.
            leaf->setValueForProperty(std::string("~Shown"), "Visible");
            leaf->setValueForProperty(std::string("~Caption"), "Text");
            leaf->setValueForBinding(std::string("x"), "Caption");
            leaf->setStoredObject(std::make_shared<std::string>("kept"));
            EXPECT_EQ(leaf->text(), "x");
            EXPECT_FALSE(leaf->isVisible()) << "Shown is undefined";
            watched.push_back(group);
            watched.push_back(leaf);
            watched.push_back(border);
            watched.push_back(leaf->storedObject());
            // The group table on top refers to leaves further down the tree, one more link that
            // must not keep them alive after the tear-down.
            top->radioGroups()["choice"].insert(leaf);
        }
        EXPECT_NE(top->findElementWithId("leaf2"), nullptr);
        // One leaf is kept past the end of the scope to show what happens to an element that
        // outlives its tree.
        survivor = std::static_pointer_cast<ZinqBaseElement>(top->findElementWithId("leaf1"));
        // Takes one leaf out early, so the tear-down also covers an element that was removed while
        // it had views, bindings and a place in the group table.
        top->findElementWithId("group0")->removeAllChildren();
        top->updateLayoutAll();
        host->setRoot(nullptr);
    }
    endEvent();
    // The parent is gone, and the survivor must answer null rather than a stale pointer, which
    // also makes it its own root.
    EXPECT_EQ(survivor->parent(), nullptr);
    EXPECT_EQ(survivor->root(), survivor);
    // The survivor and what it holds are on the watch list too, so it has to go before the check.
    survivor.reset();
    // The index in a failure message names the object: 0 is the window, 1 is top, then come group,
    // leaf, border and stored object for each round. Index 7, for example, is 2 + 4 * 1 + 1, the
    // leaf of group1.
    for (std::size_t i = 0; i < watched.size(); ++i)
        EXPECT_TRUE(watched[i].expired()) << "object " << i << " is still alive";
}

TEST_F(ZinqElementTest, TheBaseKindHasNoMarkupName) {
    ZinqAssertionRecorder assertions;
    EXPECT_EQ(make<ZinqBaseElement>()->elementName(), "");
    // Asking the base kind for its name is a misuse that raises one assertion but still returns;
    // concrete kinds supply their own name.
    EXPECT_EQ(assertions.take(), std::vector<std::string>{"FALSE"});
    EXPECT_EQ(make<TestContainer>()->elementName(), "Container");
}

} // namespace
