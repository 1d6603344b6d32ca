/*
 * Runs a wizard window built from a frame markup file, which gives the window and its panels, and
 * content files whose children are moved into those panels. The children of the content panel act
 * as panes, switched by collapsing and expanding. Requests for an update are gathered into one
 * pending call of updateZinqNow, which lays out if needed, keeps a centred window on its centre
 * and takes the focus off a control that can no longer hold it. The wizard is the parser's host
 * itself and passes resource questions and control events on to a client host that it holds
 * weakly.
 */
#include "wizard/hosts/TeskWizard.h"

#include <algorithm>
#include <cmath>

#include "mac/MainLoop.h"
#include "mac/SystemLog.h"
#include "mac/appkit/Window.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParser.h"

namespace wizard {

namespace {

// Ids looked up in the frame's tree. loadContent empties all three panels but refills only the
// first two; a frame without one of them is accepted.
const char* const kContentPanelId = "DialogContent";
const char* const kButtonsPanelId = "DialogButtons";
const char* const kPopupContainerId = "PopupContainer";

mac::Point centreOf(mac::Rect frame) {
    return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

// The first default button of the tree that is shown (neither it nor a container collapsed or invisible) and takes
// the focus (not disabled).
std::shared_ptr<ZinqElement> focusableDefaultButton(const std::shared_ptr<ZinqElement>& element) {
    // Returning here cuts off the whole subtree, so a button whose own properties look fine is not
    // found inside a collapsed or invisible container.
    if (element->boolPropertyWithName("Collapsed") || !element->boolPropertyWithName("Visible"))
        return nullptr;
    if (element->boolPropertyWithName("IsDefaultButton") && element->isFocusable())
        return element;
    for (const std::shared_ptr<ZinqElement>& child : element->children())
        if (std::shared_ptr<ZinqElement> found = focusableDefaultButton(child))
            return found;
    return nullptr;
}

} // namespace

// The check for "Collapsed" makes a second call do nothing, so viewHasBeenRemoved runs once for
// each time the pane goes from expanded to collapsed.
void hidePane(const std::shared_ptr<ZinqElement>& pane) {
    if (!pane || pane->boolPropertyWithName("Collapsed"))
        return;
    pane->setProperty("true", "Collapsed");
    pane->viewHasBeenRemoved();
}

// The counterpart of hidePane: a pane that is already expanded is left alone, fill properties
// included. The properties are set before viewWillBeInstalled, so the pane is installed in its
// final state.
void showPane(const std::shared_ptr<ZinqElement>& pane) {
    if (!pane || !pane->boolPropertyWithName("Collapsed"))
        return;
    pane->setProperty("false", "Collapsed");
    pane->setProperty("true", "FillVertical");
    pane->setProperty("true", "FillHorizontal");
    pane->viewWillBeInstalled();
}

void performAfterCurrentEvent(const void* owner, std::function<void()> fn) {
    // The common modes let fn run while a control is tracked or a modal panel is up too. The owner
    // is the key by which cancelPerformsOf finds the call again.
    mac::MainLoop::main().performAfterDelay(0, std::move(fn), {mac::kCommonModes}, owner);
}

void cancelPerformsOf(const void* owner) {
    mac::MainLoop::main().cancelPerforms(owner);
}

std::optional<std::string> imageUrlForName(ResourceLoader* loader, const std::string& imageId) {
    if (!loader)
        return std::nullopt;
    if (std::optional<std::string> found = loader->urlForResource(imageId))
        return found;
    // The name as given wins; only then is it tried in lower case, so "Popup_Mac.PNG" is looked up
    // as "popup_mac.png". Only A to Z are changed, which leaves the bytes of other UTF-8
    // characters intact.
    std::string lower = imageId;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return loader->urlForResource(lower);
}

std::shared_ptr<TeskWizard> TeskWizard::teskWizardWithFrame(const std::string& frameUrl,
                                                            const std::optional<std::string>& contentUrl,
                                                            const std::vector<std::string>& additionalContentUrls,
                                                            const std::shared_ptr<ZinqHost>& host) {
    auto wizard = std::make_shared<TeskWizard>();
    // Set before any file is parsed, because the wizard answers the parser's resource questions by
    // asking this host.
    wizard->host_ = host;
    const std::shared_ptr<ZinqParser> parser = ZinqParser::parserWithHost(wizard);
    wizard->windowElement_ = parser->loadFile(frameUrl);
    if (!contentUrl)
        return wizard;
    wizard->loadContent(*contentUrl, parser);
    // These must follow loadContent, which empties the content panel first. Without a main content
    // file they are not loaded at all.
    for (const std::string& url : additionalContentUrls)
        wizard->loadAdditionalContent(url, *parser);
    return wizard;
}

TeskWizard::~TeskWizard() {
    mac::SystemLog::logNote("Dealloc TeskWizard");
    cancelPerformsOf(this);
    if (const std::shared_ptr<mac::Window> shown = windowElement_ ? windowElement_->window() : nullptr)
        shown->orderOut();
}

// The file's root serves only as a wrapper: its children become further children of the content
// panel. A root that is not an "OverlapPanel" adds nothing.
void TeskWizard::loadAdditionalContent(const std::string& url, ZinqParser& parser) {
    const std::shared_ptr<ZinqElement> root = parser.loadFile(url);
    const std::shared_ptr<ZinqElement> panel = contentPanel();
    if (!root || root->elementName() != "OverlapPanel" || !panel)
        return;
    for (const std::shared_ptr<ZinqElement>& child : root->children()) {
        root->removeChild(child);
        panel->addChild(child);
    }
}

// Replaces the content of the window and returns the root of the content file. Without a window
// element the root comes back with its children still in it; otherwise they have been moved to the
// panels. With no parser given, the wizard must already be owned by a shared_ptr, as
// shared_from_this needs it.
std::shared_ptr<ZinqElement> TeskWizard::loadContent(const std::string& contentUrl,
                                                     std::shared_ptr<ZinqParser> parser) {
    if (windowElement_) {
        for (const char* panelId : {kContentPanelId, kButtonsPanelId, kPopupContainerId})
            if (const std::shared_ptr<ZinqElement> panel = windowElement_->findElementWithId(panelId))
                panel->removeAllChildren();
        // Radio groups and cached ids are kept on the window element, not in the panels, so
        // removing the children alone would leave entries of the old content behind.
        windowElement_->radioGroups().clear();
        windowElement_->clearCachedElementIds();
    }
    if (!parser)
        parser = ZinqParser::parserWithHost(shared_from_this());
    const std::shared_ptr<ZinqElement> contentRoot = parser->loadFile(contentUrl);
    if (!windowElement_) {
        contentPanel_.reset();
        buttonsPanel_.reset();
        return contentRoot;
    }
    const std::shared_ptr<ZinqElement> content = windowElement_->findElementWithId(kContentPanelId);
    if (content) {
        content->setProperty("true", "FillHorizontal");
        content->setProperty("true", "FillVertical");
    }
    const std::shared_ptr<ZinqElement> buttons = windowElement_->findElementWithId(kButtonsPanelId);
    contentPanel_ = content;
    buttonsPanel_ = buttons;
    if (!contentRoot)
        return nullptr;
    // The content file, not the frame, supplies these four for the whole window.
    for (const char* property : {"Title", "EscapeKeyAction", "CanClose", "LayoutDirection"})
        windowElement_->takeProperty(property, contentRoot);
    for (const std::shared_ptr<ZinqElement>& child : contentRoot->children()) {
        contentRoot->removeChild(child);
        // Only direct children are sorted: a "Button" at the top level goes to the button row,
        // while one nested in a container stays with that container in the content panel.
        const std::shared_ptr<ZinqElement>& target = child->elementName() == "Button" ? buttons : content;
        if (target)
            target->addChild(child);
    }
    return contentRoot;
}

std::shared_ptr<mac::Window> TeskWizard::window() const {
    return windowElement_ ? windowElement_->window() : nullptr;
}

// "NextButton" wins when the row has both. Only the buttons panel is searched, so the same id
// within a pane is not found.
std::shared_ptr<ZinqElement> TeskWizard::actionButton() const {
    if (std::shared_ptr<ZinqElement> next = buttonWithId("NextButton"))
        return next;
    return buttonWithId("ActionButton");
}

std::shared_ptr<ZinqElement> TeskWizard::backButton() const {
    return buttonWithId("BackButton");
}

std::shared_ptr<ZinqElement> TeskWizard::buttonWithId(const std::string& buttonId) const {
    const std::shared_ptr<ZinqElement> buttons = buttonsPanel();
    return buttons ? buttons->findElementWithId(buttonId) : nullptr;
}

void TeskWizard::showWindow() {
    updateZinqNow();
    if (const std::shared_ptr<mac::Window> shown = window())
        shown->makeKeyAndOrderFront();
}

void TeskWizard::showWindowCentered() {
    // The layout comes first so that the window is centred at its final size. The frame and centre
    // recorded below are what keepPlacedCentre works from later.
    updateZinqNow();
    if (const std::shared_ptr<mac::Window> shown = window()) {
        shown->center();
        placedFrame_ = shown->frame();
        placedCentre_ = centreOf(*placedFrame_);
        shown->makeKeyAndOrderFront();
    }
}

// Lays out each pane alone and makes the largest width and height the content's minimum, so that
// changing panes need not resize the window. Panes of 400 x 200 and 350 x 260 give at least 400 x
// 260. The pane that was expanded before is expanded again at the end.
void TeskWizard::fitContentToLargestPane() {
    const auto content = std::dynamic_pointer_cast<ZinqBaseElement>(contentPanel());
    if (!content || !windowElement_)
        return;
    const std::vector<std::shared_ptr<ZinqElement>> panes = content->children();
    std::shared_ptr<ZinqElement> shown;
    for (const std::shared_ptr<ZinqElement>& pane : panes)
        if (!pane->boolPropertyWithName("Collapsed"))
            shown = pane;
    const auto showOnly = [&panes](const std::shared_ptr<ZinqElement>& only) {
        for (const std::shared_ptr<ZinqElement>& pane : panes)
            if (pane != only)
                hidePane(pane);
        showPane(only);
    };
    const std::shared_ptr<mac::Window> shownWindow = window();
    // Taken before the trial layouts, which may resize the window. A frame read after them would
    // differ from placedFrame_ and pass for a move by the user.
    const std::optional<mac::Rect> before = shownWindow ? std::optional(shownWindow->frame()) : std::nullopt;
    mac::Size largest = content->elementSize();
    for (const std::shared_ptr<ZinqElement>& pane : panes) {
        showOnly(pane);
        ++layoutPasses_;
        windowElement_->updateLayoutAll();
        largest.width = std::max(largest.width, content->elementSize().width);
        largest.height = std::max(largest.height, content->elementSize().height);
    }
    showOnly(shown);
    // Rounded up, since cutting 412.3 to 412 would leave the widest pane short of room.
    content->setProperty(std::to_string(static_cast<int>(std::ceil(largest.width))), "MinWidth");
    content->setProperty(std::to_string(static_cast<int>(std::ceil(largest.height))), "MinHeight");
    layOutKeepingCentre(before);
}

// Expands the pane with this id and collapses the others. With no id, or one that matches nothing,
// every pane is collapsed; of several with the same id the last is taken.
void TeskWizard::showPaneWithId(const std::optional<std::string>& paneId) {
    const std::shared_ptr<ZinqElement> panel = contentPanel();
    if (panel) {
        std::shared_ptr<ZinqElement> shown;
        for (const std::shared_ptr<ZinqElement>& pane : panel->children()) {
            if (paneId && pane->elementId() == *paneId)
                shown = pane;
        }
        for (const std::shared_ptr<ZinqElement>& pane : panel->children())
            if (pane != shown)
                hidePane(pane);
        showPane(shown);
    }
    // Must be cleared before scheduleUpdate, which would otherwise note the layout but queue
    // nothing.
    deferUpdates_ = false;
    scheduleUpdate();
}

std::shared_ptr<ZinqElement> TeskWizard::findElementWithId(const std::string& elementId) const {
    return windowElement_ ? windowElement_->findElementWithId(elementId) : nullptr;
}

std::shared_ptr<ZinqElement> TeskWizard::elementAtPath(const std::vector<std::string>& path) const {
    return windowElement_ ? windowElement_->findElementWithIdPath(path) : nullptr;
}

std::shared_ptr<ZinqElement> TeskWizard::findElementWithPath(const std::vector<std::string>& idPath) {
    return elementAtPath(idPath);
}

// Sets "Visible" on the direct children only, and an unknown id hides them all. Panes are switched
// by "Collapsed" instead, so showPane does not bring back a child hidden here.
void TeskWizard::hideAllBut(const std::string& elementId, const std::shared_ptr<ZinqElement>& element) {
    if (!element)
        return;
    for (const std::shared_ptr<ZinqElement>& child : element->children())
        child->setProperty(child->elementId() == elementId ? "true" : "false", "Visible");
}

void TeskWizard::collapseZinqElementWithPath(const std::vector<std::string>& path) {
    setZinqProperty("true", "Collapsed", path);
}

void TeskWizard::expandZinqElementWithPath(const std::vector<std::string>& path) {
    setZinqProperty("false", "Collapsed", path);
}

void TeskWizard::hideZinqElementWithPath(const std::vector<std::string>& path) {
    setZinqProperty("false", "Visible", path);
}

void TeskWizard::showZinqElementWithPath(const std::vector<std::string>& path) {
    setZinqProperty("true", "Visible", path);
}

void TeskWizard::setZinqProperty(const std::optional<std::string>& value, const std::string& name,
                                 const std::vector<std::string>& path) {
    // A path that leads to no element is ignored without a sign to the caller.
    if (const std::shared_ptr<ZinqElement> element = elementAtPath(path))
        element->setProperty(value, name);
}

void TeskWizard::commitInputControls() {
    // Taking the focus from a text field ends its editing, which makes it hand over what was
    // typed.
    if (const std::shared_ptr<mac::Window> shown = window())
        shown->makeFirstResponder(nullptr);
}

void TeskWizard::scheduleUpdate() {
    // Set even when an update is already queued, which turns a pending bindings update into one
    // with a full layout.
    layoutNeeded_ = true;
    scheduleBindingsUpdate();
}

void TeskWizard::scheduleBindingsUpdate() {
    // Several requests within one event end in a single update. While updates are deferred nothing
    // is queued, but layoutNeeded_ keeps its value for later.
    if (updateScheduled_ || deferUpdates_)
        return;
    updateScheduled_ = true;
    // A weak reference, so that a queued update does not keep the wizard alive.
    std::weak_ptr<TeskWizard> weak = weak_from_this();
    performAfterCurrentEvent(this, [weak] {
        if (const std::shared_ptr<TeskWizard> self = weak.lock())
            self->updateZinqNow();
    });
}

void TeskWizard::updateZinqNow() {
    // Cleared first, so that a change made during this update can queue another one.
    updateScheduled_ = false;
    if (!windowElement_)
        return;
    bool layOut = layoutNeeded_;
    if (!layOut) {
        const auto root = std::dynamic_pointer_cast<ZinqBaseElement>(windowElement_);
        // The change handling may still ask for a layout.
        layOut = !root || root->updateChangedBindings() || layoutNeeded_;
    }
    if (layOut) {
        // Cleared before the layout rather than after it, or a request raised while laying out
        // would be lost.
        layoutNeeded_ = false;
        layOutKeepingCentre(std::nullopt);
    }
    passFocusOnFromClosedControl();
}

void TeskWizard::passFocusOnFromClosedControl() {
    const std::shared_ptr<mac::Window> shown = window();
    const std::shared_ptr<mac::View> focused = shown ? shown->firstResponder() : nullptr;
    // Beneath a sheet every control is closed for a while: the focus waits there for the sheet to go.
    if (!focused || shown->attachedSheet())
        return;
    // The focus stays where it is as long as its view is still in this window, accepts it and is
    // not hidden, directly or through an ancestor.
    if (focused->window() == shown && focused->acceptsFirstResponder() && !focused->isHiddenOrHasHiddenAncestor())
        return;
    // Released before the search, so the closed control loses the focus even if no default button
    // can take it.
    shown->makeFirstResponder(nullptr);
    if (const std::shared_ptr<ZinqElement> button = focusableDefaultButton(windowElement_))
        button->setFocus();
}

// Callers make sure there is a window element. Without a frame in before, the current one is read
// ahead of the layout, which may resize the window. Only a visible window whose size changed is
// moved.
void TeskWizard::layOutKeepingCentre(std::optional<mac::Rect> before) {
    ++layoutPasses_;
    const std::shared_ptr<mac::Window> shown = window();
    if (shown && !before)
        before = shown->frame();
    windowElement_->updateLayoutAll();
    if (shown && before && shown->isVisible() && shown->frame().size != before->size)
        keepPlacedCentre(*shown, *before);
}

void TeskWizard::keepPlacedCentre(mac::Window& shown, mac::Rect before) {
    // A window shown where it stood (not centred) grows from its origin, as any window does.
    if (!placedCentre_)
        return;
    // Moved since it was placed: the centre it has now is the one it keeps.
    if (!placedFrame_ || *placedFrame_ != before)
        placedCentre_ = centreOf(before);
    // A frame of 400 x 300 at (100, 100) has its centre at (300, 250); grown to 500 wide, it moves
    // to x = 300 - 250 = 50. A width of 501 gives 49.5, floored to 49.
    const mac::Size size = shown.frame().size;
    // Never off the screen: a window that grew near an edge moves in as far as it must.
    shown.setFrame(shown.constrainFrameRect(mac::Rect{
        {std::floor(placedCentre_->x - size.width / 2), std::floor(placedCentre_->y - size.height / 2)}, size}));
    // Read back after constraining, so the next comparison sees the real frame. The centre itself
    // is not recomputed, so neither rounding nor a push from the screen edge adds up over several
    // resizes.
    placedFrame_ = shown.frame();
}

std::shared_ptr<ZinqParser> TeskWizard::zinqParser() {
    return ZinqParser::parserWithHost(shared_from_this());
}

void TeskWizard::invalidate() {
    cancelPerformsOf(this);
    // The cancelled call can no longer clear this flag, and leaving it set would block every later
    // request.
    updateScheduled_ = false;
    layoutNeeded_ = true;
    // The window is reached through windowElement_, so it has to be ordered out before that is
    // reset.
    if (const std::shared_ptr<mac::Window> shown = window())
        shown->orderOut();
    windowElement_.reset();
    host_.reset();
    contentPanel_.reset();
    buttonsPanel_.reset();
    placedCentre_.reset();
    placedFrame_.reset();
}

std::optional<std::vector<std::string>> TeskWizard::resourcesURLs() {
    // The lock keeps the client host alive for the length of the call, here and in the methods
    // below. Once the host is gone, questions get no value and events are dropped.
    const std::shared_ptr<ZinqHost> host = host_.lock();
    return host ? host->resourcesURLs() : std::nullopt;
}

std::optional<std::string> TeskWizard::imageByName(const std::string& imageId, bool isFile) {
    const std::shared_ptr<ZinqHost> host = host_.lock();
    return host ? host->imageByName(imageId, isFile) : std::nullopt;
}

std::optional<std::string> TeskWizard::resourceFileWithName(const std::string& name) {
    const std::shared_ptr<ZinqHost> host = host_.lock();
    return host ? host->resourceFileWithName(name) : std::nullopt;
}

std::optional<std::string> TeskWizard::resolveBinding(const std::string& name) {
    const std::shared_ptr<ZinqHost> host = host_.lock();
    return host ? host->resolveBinding(name) : std::nullopt;
}

void TeskWizard::controlHit(const std::shared_ptr<ZinqElement>& element) {
    if (const std::shared_ptr<ZinqHost> host = host_.lock())
        host->controlHit(element);
}

void TeskWizard::controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (const std::shared_ptr<ZinqHost> host = host_.lock())
        host->controlDoubleClicked(element);
}

bool TeskWizard::handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) {
    const std::shared_ptr<ZinqHost> host = host_.lock();
    return host && host->handleKeystroke(keystroke, inElement);
}

bool TeskWizard::canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) {
    const std::shared_ptr<ZinqHost> host = host_.lock();
    return host && host->canElement(element, changeTextTo);
}

bool TeskWizard::windowElementShouldClose(const std::shared_ptr<ZinqElement>& element) {
    const std::shared_ptr<ZinqHost> host = host_.lock();
    // Without a host the answer is false, so the close is refused, as canElement refuses a text
    // change.
    return host && host->windowElementShouldClose(element);
}

} // namespace wizard
