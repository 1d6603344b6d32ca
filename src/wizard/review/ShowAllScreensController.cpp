/*
 * Shows screens described by a review XML document in a separate wizard window, without running
 * the wizard. Creation reads the document, indexes its items and states, resolves its string table
 * and opens a frame. Loading an item then runs in a fixed order: content markup, sub-items and an
 * optional sheet, popup reset, settings from general to specific, and last the pane to show. The
 * parser calls back into the controller to localize text, so a changed pseudo-localization mode
 * takes effect by loading the current item again. Forced binding values are kept in a map and put
 * back on each load.
 */
#include "wizard/review/ShowAllScreensController.h"

#include <cstdlib>
#include <random>

#include "platform/log/TeskLog.h"
#include "platform/xml/NSXMLElement_Extension.h"
#include "wizard/hosts/TeskSheet.h"
#include "wizard/hosts/TeskWizard.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParser.h"
#include "zinq/util/ZinqAssertion.h"

namespace wizard {

namespace {

const char* const kReviewClass = "ShowAllScreensController";

using Xml = NSXMLElement_Extension;

// An absent attribute and an empty one both come back as "". Code that must tell them apart calls
// valueFromAttributeName itself.
std::string attributeText(const std::shared_ptr<mac::XmlNode>& node, const std::string& name) {
    return Xml::valueFromAttributeName(*node, name).value_or(std::string());
}

// The one element the expression selects from context (an assertion when there is none or more than one).
std::shared_ptr<mac::XmlNode> navigate(const std::shared_ptr<mac::XmlNode>& context, const std::string& xpath) {
    // A null context yields null, so lookups can be chained: loadItem may pass the root of a
    // document that did not load, and addSubItems a description that was not found.
    if (!context)
        return nullptr;
    const std::optional<mac::XmlXPathResult> found = Xml::nodeForXPath(context, xpath);
    return found ? found->element : nullptr;
}

// Takes an unsigned char because plain char may be signed; bytes from 0x80 up would then be
// negative and fail the last test.
bool isWordCharacter(unsigned char c) {
    // Bytes of multi-byte UTF-8 characters count as letters, so a word in any script stays whole.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// 0 means "no fixed factor". pseudoLocalizeString uses it to recognise unknown modes, so a new
// mode needs a nonzero factor here.
double factorForMode(int mode) {
    switch (mode) {
    case kPseudoLocalize1_5x:
        return 1.5;
    case kPseudoLocalize2_0x:
        return 2.0;
    case kPseudoLocalize3_0x:
        return 3.0;
    default:
        return 0;
    }
}

// The generator is seeded once, on the first call, and later calls continue its sequence. Both
// bounds are inclusive, so the result is 1, 2, 3 or 4.
int defaultRandomFactor() {
    static std::mt19937 generator(std::random_device{}());
    return std::uniform_int_distribution<int>(1, 4)(generator);
}

} // namespace

std::string stringFromStringWithSizeTimes(const std::string& text, double factor) {
    // Lengths count bytes. "abc" at 1.5 gives 4.5, truncated to 4, and becomes "abc#"; an empty
    // text gives 0, raised to 1, and becomes "#".
    std::size_t target = static_cast<std::size_t>(static_cast<double>(text.size()) * factor);
    if (target < 1)
        target = 1;
    // A factor of 1 ends here too, with target equal to the size, and returns the whole text
    // unchanged.
    if (target <= text.size())
        return text.substr(0, target);
    return text + std::string(target - text.size(), '#');
}

std::string pseudoLocalizeString(const std::string& text, int mode, const std::function<int()>& randomFactor) {
    if (mode == kPseudoLocalizeNone)
        return text;
    // The random mode has to be excluded first, because factorForMode returns 0 for it as well.
    if (mode != kPseudoLocalizeRandom && factorForMode(mode) == 0) {
        ZINQ_ASSERTION_FAILURE(kReviewClass, "localizeString:", "Unhandled pseudo-localization mode\n");
        return text;
    }
    std::string result;
    std::string run;
    // The scan starts as if a word had just been read: a leading separator run (or an empty text) is
    // preceded by the lengthened empty word, one "#".
    bool inWord = true;
    const auto drawFactor = [&] { return randomFactor ? randomFactor() : defaultRandomFactor(); };
    // In random mode this first draw matters only for the empty word in front of a leading
    // separator or in an empty text. Otherwise the draw after the first character replaces it, so
    // a text of n characters takes n + 1 draws.
    double factor = mode == kPseudoLocalizeRandom ? drawFactor() : factorForMode(mode);
    // Ends the current run: a word is resized with the factor in force at this moment, a separator
    // run is copied as it is.
    auto flush = [&](bool word) {
        result += word ? stringFromStringWithSizeTimes(run, factor) : run;
        run.clear();
    };
    for (const char c : text) {
        const bool word = isWordCharacter(static_cast<unsigned char>(c));
        // The flush comes before the character is appended, so a run never mixes words and
        // separators. At 2.0, "Hi, you" becomes "Hi##, you###" and "(a)" becomes "#(a#)".
        if (word != inWord) {
            flush(inWord);
            inWord = word;
        }
        run += c;
        // Drawn after each character: a word takes the factor drawn at its last one.
        if (mode == kPseudoLocalizeRandom)
            factor = drawFactor();
    }
    // No change of kind follows the last run, so it is flushed here; for an empty text this is
    // what produces the single "#".
    flush(inWord);
    return result;
}

std::shared_ptr<ShowAllScreensController> ShowAllScreensController::create(const std::string& reviewFileLocation,
                                                                           std::vector<std::string> resourceArray,
                                                                           std::shared_ptr<ResourceLoader> loader) {
    auto controller = std::shared_ptr<ShowAllScreensController>(new ShowAllScreensController());
    std::string location = reviewFileLocation;
    if (location.rfind("file://", 0) == 0)
        location = location.substr(7);
    controller->showAllXml_ = mac::XmlDocument::fromFile(location);
    controller->resourceArray_ = std::move(resourceArray);
    controller->resourceLoader_ = std::move(loader);
    // Both builders read showAllXml_, and the string table also needs resourceLoader_, so they
    // must follow the assignments above. Without a document they return at once and the lists stay
    // empty.
    controller->buildIndex();
    controller->buildStringTable();
    const std::optional<std::string> frame =
        controller->resourceLoader_ ? controller->resourceLoader_->urlForResource("TeskDialogFrame", "zinq")
                                    : std::nullopt;
    controller->wizard_ = TeskWizard::teskWizardWithFrame(frame.value_or(std::string()), std::nullopt, {}, controller);
    if (const std::shared_ptr<ZinqElement>& root = controller->wizard_->rootElement())
        root->setValueForBinding(controller->layoutDirection(), "layout_direction");
    return controller;
}

// The members are checked one by one because a controller may go away before a sheet or an extra
// window was ever made.
ShowAllScreensController::~ShowAllScreensController() {
    if (cachedSheet_)
        cachedSheet_->invalidate();
    if (zinqWizard_)
        zinqWizard_->invalidate();
    if (wizard_)
        wizard_->invalidate();
}

std::string ShowAllScreensController::layoutDirection() const {
    const std::string locale = resourceLoader_ ? resourceLoader_->locale() : std::string();
    // The language is the part before the first underscore: "ar_EG" gives "ar". Without an
    // underscore find returns npos and the whole locale is kept; without a loader the language is
    // empty and the direction is left to right.
    const std::string language = locale.substr(0, locale.find('_'));
    for (const char* rightToLeft : {"ar", "he", "fa", "ur"})
        if (language == rightToLeft)
            return "RightToLeft";
    return "LeftToRight";
}

// No document, a lookup without a result and an expression without matches all give an empty list,
// so callers loop over it without a check.
std::vector<std::shared_ptr<mac::XmlNode>>
ShowAllScreensController::select(const std::string& xpath, const std::shared_ptr<mac::XmlNode>& context) const {
    std::vector<std::shared_ptr<mac::XmlNode>> nodes;
    if (!showAllXml_)
        return nodes;
    if (const auto results = showAllXml_->nodesForXPath(xpath, context))
        for (const mac::XmlXPathResult& result : *results)
            nodes.push_back(result.element);
    return nodes;
}

// Fills pages_ in document order. It also writes to the loaded document, since a state without
// content gets a PageId attribute equal to its own name.
void ShowAllScreensController::buildIndex() {
    if (!showAllXml_)
        return;
    for (const std::shared_ptr<mac::XmlNode>& item :
         Xml::enumerateChildrenByName(*showAllXml_->rootElement(), "Item")) {
        const std::string itemName = attributeText(item, "Name");
        std::vector<std::string> states;
        for (const std::shared_ptr<mac::XmlNode>& state : Xml::enumerateChildrenByName(*item, "State")) {
            const std::string stateName = attributeText(state, "Name");
            // Recorded before the content checks, so a state that draws one of the warnings below
            // is still offered.
            states.push_back(stateName);
            // A SetPage counts as content only with a PageId, while the check for several pages
            // further down counts SetPage nodes with or without one.
            const auto pages = select("./SetPage[@PageId]", state);
            if (pages.empty() && select("./AddSubItem", state).empty()) {
                state->setAttribute("PageId", stateName);
                TeskLog(kTeskLogWarning,
                        "Node found in xml for ShowAllScreens with no apparent content.  ShowAllScreensController "
                        "may need to be updated. State name - %@",
                        stateName);
            } else if (select("./SetPage", state).size() > 1) {
                TeskLog(kTeskLogWarning,
                        "Node found in xml for ShowAllScreens with multiple SetPage nodes. Set name - %@", stateName);
            }
        }
        // An item without states is listed with its own name as its one state, so the inner lists
        // are never empty. loadItem finds no such State node and falls back to the Item node.
        if (states.empty())
            states.push_back(itemName);
        pages_.emplace_back(itemName, std::move(states));
    }
}

void ShowAllScreensController::buildStringTable() {
    if (!showAllXml_)
        return;
    for (const std::shared_ptr<mac::XmlNode>& entry : select("./StringTableEntry", showAllXml_->rootElement())) {
        // The optional is kept here to separate two cases: an entry without a Name is skipped
        // silently, an entry with an empty one is reported.
        const std::optional<std::string> name = Xml::valueFromAttributeName(*entry, "Name");
        if (!name)
            continue;
        if (name->empty()) {
            ZINQ_ASSERTION_FAILURE(kReviewClass,
                                   "initWithURL:resourceArray:resourceLoader:", "StringTableEntry has no name!");
            continue;
        }
        // strtoul returns 0 for missing or non-numeric text, so such an entry is looked up as
        // string 0.
        const unsigned stringId =
            static_cast<unsigned>(std::strtoul(attributeText(entry, "StringTableId").c_str(), nullptr, 10));
        if (!resourceLoader_)
            continue;
        // A string the loader does not have leaves no table entry, and applySettings then treats a
        // reference to it as a missing value. When a name occurs twice, the last entry with a text
        // wins.
        if (std::optional<std::string> text = resourceLoader_->localizedStringForID(stringId))
            stringTable_[*name] = *text;
    }
}

bool ShowAllScreensController::loadItem(const std::string& item, const std::string& state) {
    // The names are pasted between single quotes in the XPath expressions below, where an
    // apostrophe would end the literal early. The check precedes every change, so a refused call
    // leaves the present screen as it was.
    if (!mac::isQuotableInXPath(item) || !mac::isQuotableInXPath(state)) {
        TeskLog(kTeskLogError, "Refused the review item \"%@\" / state \"%@\": a name holds an apostrophe", item,
                state);
        return false;
    }
    // Must come before the load: from here on, a set cachedSheet_ means that this load created the
    // sheet.
    releaseCachedSheet();
    const std::shared_ptr<mac::XmlNode> reviewRoot = showAllXml_ ? showAllXml_->rootElement() : nullptr;
    const std::shared_ptr<mac::XmlNode> stateNode =
        navigate(reviewRoot, "//Item[@Name='" + item + "']/State[@Name='" + state + "']");
    // The State's parent is its Item, which spares a second lookup. When the state is not found
    // the Item is looked up alone, and the screen is shown without state settings.
    std::shared_ptr<mac::XmlNode> itemNode = stateNode ? stateNode->parent.lock() : nullptr;
    if (!itemNode)
        itemNode = navigate(reviewRoot, "//Item[@Name='" + item + "']");
    // Cleared so that the page of the previous item cannot carry over. The first SetPage sets it
    // below, and applySettings may replace it later.
    currentPage_.reset();
    if (stateNode && showAllXml_)
        if (const auto pageIds = showAllXml_->nodesForXPath("./SetPage/@PageId", stateNode);
            pageIds && !pageIds->empty())
            currentPage_ = pageIds->front().attributeValue;

    const std::shared_ptr<ZinqParser> parser = wizard_->zinqParser();
    // The localizer has to be in place before any markup is read; the same parser reads the
    // content here and the sub-items in addSubItems.
    parser->setLocalizer(shared_from_this());
    const std::string resourceId = itemNode ? attributeText(itemNode, "ResourceId") : std::string();
    const std::optional<std::string> contentUrl =
        resourceLoader_ && !resourceId.empty() ? resourceLoader_->urlForResource(resourceId) : std::nullopt;
    // Skipped when the item has no ResourceId or the loader cannot resolve it; the remaining steps
    // still run.
    if (contentUrl)
        wizard_->loadContent(*contentUrl, parser);
    const std::shared_ptr<ZinqElement>& root = wizard_->rootElement();
    if (root) {
        root->setProperty("Test: " + item + " / " + state, "Title");
        root->setProperty("true", "CanClose");
        // The loaded content's markup reads the direction from the root it now hangs under.
        root->setValueForBinding(layoutDirection(), "layout_direction");
        // Forced values go in before the file's settings, so a SetExpression for the same binding
        // is written after them.
        applyForcedBindings(root);
    }
    // Sub-items are added before settings are applied, because a SetProperty finds its target by
    // id and that target may lie in the added markup.
    if (stateNode)
        addSubItems(stateNode, wizard_->contentPanel(), root, parser);

    if (root) {
        // The reset comes first, then the settings of the document root, the item and finally the
        // state. A later write to the same property replaces the earlier one, so the most specific
        // setting stands.
        resetRoot(root);
        if (showAllXml_)
            applySettings(showAllXml_->rootElement(), root);
        applySettings(itemNode, root);
    }
    if (cachedSheet_ && cachedSheet_->rootElement()) {
        resetRoot(cachedSheet_->rootElement());
        if (showAllXml_)
            applySettings(showAllXml_->rootElement(), cachedSheet_->rootElement());
        applySettings(itemNode, cachedSheet_->rootElement());
    }
    applyStateSettings(stateNode);

    // Decided only now, because a Visible setting applied above may have chosen another pane than
    // the state's SetPage.
    if (currentPage_)
        wizard_->showPaneWithId(currentPage_);
    else
        wizard_->showWindow();
    wizard_->scheduleUpdate();
    wizard_->showWindow();
    if (cachedSheet_)
        cachedSheet_->show();
    // Remembered for setPseudoLocalized, which loads this pair again. A refused name returns
    // earlier and leaves the previous pair in place.
    currentItem_ = item;
    currentState_ = state;
    return true;
}

// Adds the markup a state asks for, then follows each sub-item into its own state and does the
// same there. parent and disable are passed by value: a change made for one sub-item holds for the
// siblings after it and for deeper levels, but not for the caller.
void ShowAllScreensController::addSubItems(const std::shared_ptr<mac::XmlNode>& stateNode,
                                           std::shared_ptr<ZinqElement> parent, std::shared_ptr<ZinqElement> disable,
                                           const std::shared_ptr<ZinqParser>& parser) {
    for (const std::shared_ptr<mac::XmlNode>& add : select("./AddSubItem", stateNode)) {
        const std::string subItem = attributeText(add, "SubItem");
        // Without a State attribute the sub-item takes the name of the enclosing state.
        // applyStateSettings repeats this rule, and the two must agree or markup and settings
        // would come from different states.
        const std::string subState =
            Xml::valueFromAttributeName(*add, "State").value_or(attributeText(stateNode, "Name"));
        const std::string containerId = attributeText(add, "ContainerId");
        const std::optional<std::string> url =
            resourceLoader_ && !subItem.empty() ? resourceLoader_->urlForResource(subItem) : std::nullopt;
        // A sub-item that cannot be resolved is skipped together with the sub-items its state
        // would add. Past this point resourceLoader_ is known to be set.
        if (!url)
            continue;
        // This container id stands for a separate sheet and not for an element to search for.
        if (containerId == "PopupContainer") {
            const std::optional<std::string> templateUrl = resourceLoader_->urlForResource("TeskDialogFrame", "zinq");
            const std::optional<std::string> background = resourceLoader_->urlForResource("popup_mac", "png");
            cachedSheet_ =
                TeskSheet::sheetWithContent(*url, templateUrl, background, shared_from_this(), disable, parser);
            if (const std::shared_ptr<ZinqElement>& sheetRoot = cachedSheet_->rootElement()) {
                sheetRoot->setValueForBinding(layoutDirection(), "layout_direction");
                applyForcedBindings(sheetRoot);
                // Sub-items that follow now go into the sheet, and a further sheet is handed this
                // root as its disable element instead of the wizard's.
                disable = sheetRoot;
                parent = sheetRoot;
            }
        } else if (const std::shared_ptr<ZinqElement> loaded = parser->loadFile(*url)) {
            // The panel itself is dropped and its children are hung directly under the wizard's
            // content panel, which also becomes the parent for the sub-items that follow.
            if (loaded->elementName() == "OverlapPanel") {
                parent = wizard_->contentPanel();
                for (const std::shared_ptr<ZinqElement>& child : loaded->children()) {
                    loaded->removeChild(child);
                    if (parent)
                        parent->addChild(child);
                }
            } else if (const std::shared_ptr<ZinqElement> container =
                           parent ? parent->findElementWithId(containerId) : nullptr) {
                container->addChild(loaded);
            } else {
                ZINQ_ASSERTION_FAILURE(kReviewClass, "addSubItems:", "Could not find container element %@",
                                       containerId);
            }
        }
        // The markup is already in the tree here; a name with an apostrophe only stops the descent
        // into nested sub-items.
        if (!mac::isQuotableInXPath(subItem) || !mac::isQuotableInXPath(subState))
            continue;
        // A path starting with "//" searches from the document root whatever the context node is,
        // so the SubItem may be described anywhere in the file. The State lookup after it is
        // relative to that description.
        const std::shared_ptr<mac::XmlNode> description = navigate(add, "//SubItem[@ResourceId='" + subItem + "']");
        if (const std::shared_ptr<mac::XmlNode> subStateNode =
                navigate(description, "./State[@Name='" + subState + "']"))
            addSubItems(subStateNode, parent, disable, parser);
    }
}

// Puts a tree into the state without a popup. applySettings ignores IsPopupShowing and PopupLayer,
// so the review file cannot undo these two.
void ShowAllScreensController::resetRoot(const std::shared_ptr<ZinqElement>& root) {
    root->setValueForBinding("false", "IsPopupShowing");
    if (const std::shared_ptr<ZinqElement> main = root->findElementWithId("MainLayer"))
        main->setProperty("false", "Disabled");
    if (const std::shared_ptr<ZinqElement> popup = root->findElementWithId("PopupLayer"))
        popup->setProperty("true", "Collapsed");
}

void ShowAllScreensController::applyForcedBindings(const std::shared_ptr<ZinqElement>& root) {
    for (const auto& [binding, value] : forcedBindings_)
        root->setValueForBinding(value, binding);
}

// Applies a node's direct SetProperty children first and its SetExpression children second.
// Targets are searched under element, which is either the wizard's root or the sheet's.
void ShowAllScreensController::applySettings(const std::shared_ptr<mac::XmlNode>& node,
                                             const std::shared_ptr<ZinqElement>& element) {
    if (!node || !element)
        return;
    const std::shared_ptr<ZinqElement> panel = wizard_->contentPanel();
    for (const std::shared_ptr<mac::XmlNode>& set : select("./SetProperty", node)) {
        const std::string targetId = attributeText(set, "TargetId");
        if (targetId == "PopupLayer")
            continue;
        const std::shared_ptr<ZinqElement> target = element->findElementWithId(targetId);
        if (!target) {
            ZINQ_ASSERTION_FAILURE(kReviewClass, "applySettings:", "Target element could not be found: '%@'", targetId);
            continue;
        }
        const std::string property = attributeText(set, "Property");
        // Stays optional, so a SetProperty without a Value passes "no value" to setProperty and
        // not an empty string.
        const std::optional<std::string> value = Xml::valueFromAttributeName(*set, "Value");
        target->setProperty(value, property);
        // Making a direct child of the wizard's content panel visible also selects it as the pane
        // to show. With several such settings the last one wins, and it overrides the state's
        // SetPage.
        if (property == "Visible" && value == "true" && panel && target->parent() == panel)
            currentPage_ = target->elementId();
    }
    for (const std::shared_ptr<mac::XmlNode>& expression : select("./SetExpression", node)) {
        const std::string name = attributeText(expression, "Name");
        if (name == "IsPopupShowing")
            continue;
        // The first attribute present wins, in the order StringValue, BooleanValue, NumberValue,
        // StringTableValue. An empty StringValue counts as present and ends the search.
        std::optional<std::string> value = Xml::valueFromAttributeName(*expression, "StringValue");
        if (!value)
            value = Xml::valueFromAttributeName(*expression, "BooleanValue");
        if (!value)
            value = Xml::valueFromAttributeName(*expression, "NumberValue");
        if (!value)
            if (const std::optional<std::string> entry = Xml::valueFromAttributeName(*expression, "StringTableValue"))
                if (const auto found = stringTable_.find(*entry); found != stringTable_.end())
                    value = found->second;
        if (!value) {
            ZINQ_ASSERTION_FAILURE(kReviewClass, "applySettings:", "Value not found for expression: '%@'", name);
            continue;
        }
        element->setValueForBinding(value, name);
    }
}

// Walks the same AddSubItem tree as addSubItems, but after all markup is in place. The outer state
// is applied first, then the sub-item's description, then its state, so the innermost setting is
// written last.
void ShowAllScreensController::applyStateSettings(const std::shared_ptr<mac::XmlNode>& stateNode) {
    if (!stateNode)
        return;
    applySettings(stateNode, wizard_->rootElement());
    if (cachedSheet_)
        applySettings(stateNode, cachedSheet_->rootElement());
    for (const std::shared_ptr<mac::XmlNode>& add : select("./AddSubItem", stateNode)) {
        const std::string subItem = attributeText(add, "SubItem");
        const std::string subState =
            Xml::valueFromAttributeName(*add, "State").value_or(attributeText(stateNode, "Name"));
        // Unlike addSubItems, this walk does not ask whether the sub-item's resource resolves; its
        // settings are applied either way.
        if (!mac::isQuotableInXPath(subItem) || !mac::isQuotableInXPath(subState))
            continue;
        const std::shared_ptr<mac::XmlNode> description = navigate(add, "//SubItem[@ResourceId='" + subItem + "']");
        if (!description)
            continue;
        applySettings(description, wizard_->rootElement());
        if (cachedSheet_)
            applySettings(description, cachedSheet_->rootElement());
        if (const std::shared_ptr<mac::XmlNode> subStateNode =
                navigate(description, "./State[@Name='" + subState + "']"))
            applyStateSettings(subStateNode);
    }
}

// Does nothing without a sheet, so loadItem and the close handler can call it unconditionally.
void ShowAllScreensController::releaseCachedSheet() {
    if (!cachedSheet_)
        return;
    cachedSheet_->hide();
    cachedSheet_->invalidate();
    cachedSheet_.reset();
}

void ShowAllScreensController::setPseudoLocalized(int mode) {
    // Stored before the reload, because localizeString reads the mode while the markup is parsed
    // again. Before the first load there is nothing to reload, and the mode waits for it.
    pseudoLocalized_ = mode;
    if (!currentItem_.empty() && !currentState_.empty())
        loadItem(currentItem_, currentState_);
}

void ShowAllScreensController::forceValue(const std::string& value, const std::string& binding) {
    // Kept for later loads, where applyForcedBindings sets it again on new roots; the code below
    // brings the trees now on screen up to date.
    forcedBindings_[binding] = value;
    if (const std::shared_ptr<ZinqElement>& root = wizard_->rootElement()) {
        root->setValueForBinding(value, binding);
        wizard_->updateZinqNow();
    }
    if (cachedSheet_ && cachedSheet_->rootElement()) {
        cachedSheet_->rootElement()->setValueForBinding(value, binding);
        cachedSheet_->updateZinqNow();
    }
}

void ShowAllScreensController::loadZinq(const std::string& fileName) {
    // One extra window exists at a time: the previous one is invalidated before its pointer is
    // replaced.
    if (zinqWizard_)
        zinqWizard_->invalidate();
    std::optional<std::string> url = resourceLoader_ ? resourceLoader_->urlForResource(fileName) : std::nullopt;
    // The Test menu names its markup without the extension the build gives every markup file.
    if (!url && resourceLoader_ && fileName.find('.') == std::string::npos)
        url = resourceLoader_->urlForResource(fileName, "zinq");
    zinqWizard_ = TeskWizard::teskWizardWithFrame(url.value_or(std::string()), std::nullopt, {}, shared_from_this());
    zinqWizard_->scheduleUpdate();
    zinqWizard_->showWindow();
}

std::string ShowAllScreensController::localizeString(const std::string& text) {
    return pseudoLocalizeString(text, pseudoLocalized_);
}

std::optional<std::string> ShowAllScreensController::imageByName(const std::string& imageId, bool /*isFile*/) {
    return imageUrlForName(resourceLoader_.get(), imageId);
}

std::optional<std::string> ShowAllScreensController::resolveBinding(const std::string& name) {
    if (name == "layout_direction")
        return layoutDirection();
    return std::nullopt;
}

std::optional<std::string> ShowAllScreensController::resourceFileWithName(const std::string& name) {
    return resourceLoader_ ? resourceLoader_->urlForResource(name) : std::nullopt;
}

// Hides the sheet but keeps it in cachedSheet_, so forceValue still reaches it until the next load
// or the closing of the window releases it.
void ShowAllScreensController::controlHit(const std::shared_ptr<ZinqElement>& /*element*/) {
    if (cachedSheet_)
        cachedSheet_->hide();
}

bool ShowAllScreensController::windowElementShouldClose(const std::shared_ptr<ZinqElement>& /*element*/) {
    // The sheet is a window of its own, so it is released before the close is allowed.
    releaseCachedSheet();
    return true;
}

} // namespace wizard
