/*
 * The catalogue is one process-wide map, sorted by class name, that lookup, define and undefine
 * all share. It fills itself from the list of kinds the first time one of them touches it, so no
 * start-up call has to come first. Lookups answer copies and removals answer the moved-out
 * definition, so a result stays usable after the catalogue changes. Access is not locked, so a
 * change must not overlap another use.
 */
#include "zinq/parser/ZinqElementClass.h"

#include "zinq/element/ZinqBaseElement.h"
#include "zinq/elements/ZinqBackgroundImage.h"
#include "zinq/elements/ZinqBulletedList.h"
#include "zinq/elements/ZinqButton.h"
#include "zinq/elements/ZinqColoredBlock.h"
#include "zinq/elements/ZinqComplexButton.h"
#include "zinq/elements/ZinqControl.h"
#include "zinq/elements/ZinqEdit.h"
#include "zinq/elements/ZinqGridPanel.h"
#include "zinq/elements/ZinqHyperLink.h"
#include "zinq/elements/ZinqImage.h"
#include "zinq/elements/ZinqInclude.h"
#include "zinq/elements/ZinqLines.h"
#include "zinq/elements/ZinqListBox.h"
#include "zinq/elements/ZinqProgressBar.h"
#include "zinq/elements/ZinqRichTextRuns.h"
#include "zinq/elements/ZinqRtfViewer.h"
#include "zinq/elements/ZinqScrollPanel.h"
#include "zinq/elements/ZinqText.h"
#include "zinq/elements/ZinqWebBrowser.h"
#include "zinq/elements/ZinqWindow.h"

#include <map>

namespace {

using Catalogue = std::map<std::string, ZinqElementClass, std::less<>>;

// Every element kind of the toolkit, made from the one list of kinds.
Catalogue& catalogue() {
    static Catalogue classes = [] {
        Catalogue initial;
        // Taken by value because the elements of an initializer list are const; the copy can be
        // moved into the map.
        for (ZinqElementClass elementClass : {
// A listed kind Button becomes ZinqElementClass::of<ZinqButton>("ZinqButton", "Button").
#define ZINQ_ELEMENT_KIND(name) ZinqElementClass::of<Zinq##name>("Zinq" #name, #name),
#include "zinq/parser/ZinqElementKinds.def"
#undef ZINQ_ELEMENT_KIND
             }) {
            // The key is copied out first, so it does not depend on when the move empties the
            // class.
            std::string name = elementClass.className;
            initial.emplace(std::move(name), std::move(elementClass));
        }
        return initial;
    }();
    return classes;
}

} // namespace

// Kept outside the catalogue, so undefineClass cannot take it away and the reference stays valid.
const ZinqElementClass& ZinqElementClass::unknownClass() {
    // An element of an unknown name keeps the base kind's class defaults but comes into being as a block, so
    // the screen still loads and shows where the element would be.
    static const ZinqElementClass unknown{"ZinqUnknown", "Unknown", [] { return std::make_shared<ZinqColoredBlock>(); },
                                          [] { return ZinqBaseElement::elementDefaults(); }};
    return unknown;
}

std::optional<ZinqElementClass> ZinqElementClasses::classNamed(std::string_view className) {
    const Catalogue& classes = catalogue();
    const auto found = classes.find(className);
    if (found == classes.end())
        return std::nullopt;
    return found->second;
}

// The old entry goes first because emplace leaves an existing key untouched and would drop the new
// definition. Passing the answer back in restores what was replaced. The parser's registry holds
// copies, so a kind already registered keeps its old class until it is registered again.
std::optional<ZinqElementClass> ZinqElementClasses::defineClass(ZinqElementClass elementClass) {
    std::optional<ZinqElementClass> previous = undefineClass(elementClass.className);
    std::string name = elementClass.className;
    catalogue().emplace(std::move(name), std::move(elementClass));
    return previous;
}

std::optional<ZinqElementClass> ZinqElementClasses::undefineClass(std::string_view className) {
    Catalogue& classes = catalogue();
    const auto found = classes.find(className);
    if (found == classes.end())
        return std::nullopt;
    // Moved out before the erase, which destroys the entry.
    std::optional<ZinqElementClass> removed = std::move(found->second);
    classes.erase(found);
    return removed;
}
