/*
 * Builds a sheet's element tree in code around a content file, puts it in a borderless panel and
 * runs that panel as a sheet over the window of the element it disables. TeskSheet does the
 * layout, showing and closing, and reports by notification; loaded_ records that show() has
 * started the sheet and no close has ended it. A hit on an element with a KnownButton closes the
 * sheet, and other hits go to the client host. EasyTeskSheet is such a client: it keeps itself
 * alive while it runs, closes its sheet on a button hit that reaches it, then calls its callback
 * and lets everything go.
 */
#include "wizard/hosts/TeskSheet.h"

#include <cmath>

#include "mac/MainLoop.h"
#include "mac/NotificationCenter.h"
#include "mac/appkit/Application.h"
#include "mac/appkit/View.h"
#include "mac/appkit/Window.h"
#include "platform/log/TeskLog.h"
#include "wizard/hosts/TeskWizard.h"
#include "wizard/resources/ResourceLoader.h"
#include "wizard/state/WizardState.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParser.h"

namespace wizard {

namespace {

// Shared by all easy sheets and null until setSharedResourceLoader() is called.
std::shared_ptr<ResourceLoader>& easySheetLoader() {
    static std::shared_ptr<ResourceLoader> loader;
    return loader;
}

// The pairs are written name first, while setProperty() takes the value first, hence the swap in
// the call. The element must not be null.
void setAll(const std::shared_ptr<ZinqElement>& element,
            std::initializer_list<std::pair<const char*, const char*>> properties) {
    for (const auto& [name, value] : properties)
        element->setProperty(value, name);
}

} // namespace

// The sheet comes back built but not shown; show() attaches it. Without a parser from the caller,
// one is made with the sheet as its host.
std::shared_ptr<TeskSheet>
TeskSheet::sheetWithContent(const std::string& contentUrl, const std::optional<std::string>& templateUrl,
                            const std::optional<std::string>& backgroundUrl, const std::shared_ptr<ZinqHost>& host,
                            const std::shared_ptr<ZinqElement>& elementToDisable, std::shared_ptr<ZinqParser> parser) {
    auto sheet = std::make_shared<TeskSheet>();
    sheet->updateScheduled_ = true; // no layout pass while the tree is built
    // Both are needed before build(): the size limits come from the window of elementToDisable,
    // and host calls made while loading are forwarded to the client.
    sheet->clientHost_ = host;
    sheet->disableElement_ = elementToDisable;
    if (!parser)
        parser = ZinqParser::parserWithHost(sheet);
    sheet->build(contentUrl, templateUrl, backgroundUrl, *parser);
    return sheet;
}

// The root "SheetElement" holds the optional background and "SheetContent", which in turn holds
// the body and the button row. When the root or the content panel cannot be created, the sheet is
// left without a panel, so the other methods test sheetPanel_ before using it.
void TeskSheet::build(const std::string& contentUrl, const std::optional<std::string>& templateUrl,
                      const std::optional<std::string>& backgroundUrl, ZinqParser& parser) {
    sheetElement_ = parser.createElement("OverlapPanel");
    if (!sheetElement_)
        return;
    setAll(sheetElement_, {{"Id", "SheetElement"},
                           {"FillVertical", "true"},
                           {"FillHorizontal", "true"},
                           {"HorizontalAlignment", "Center"},
                           {"VerticalAlignment", "Center"},
                           {"BackgroundColor", "Clear"}});
    if (backgroundUrl) {
        if (std::shared_ptr<ZinqElement> background = parser.createElement("Image")) {
            // The image is named by the last part of the path: "/a/b/popup_mac.png" gives
            // "popup_mac.png", and a name without a slash is used whole.
            const std::size_t slash = backgroundUrl->rfind('/');
            const std::string imageId = slash == std::string::npos ? *backgroundUrl : backgroundUrl->substr(slash + 1);
            setAll(background, {{"Id", "SheetBackground"},
                                {"FillHorizontal", "true"},
                                {"FillVertical", "true"},
                                {"HorizontalStretchMode", "NineGrid"},
                                {"VerticalStretchMode", "NineGrid"}});
            background->setProperty(imageId, "ImageId");
            sheetElement_->addChild(background);
        }
    }
    std::shared_ptr<ZinqElement> content = parser.createElement("VerticalPanel");
    if (!content)
        return;
    setAll(content, {{"Id", "SheetContent"},
                     {"FillVertical", "true"},
                     {"FillHorizontal", "true"},
                     {"HorizontalAlignment", "Center"},
                     {"VerticalAlignment", "Center"},
                     {"PaddingLeft", "24"},
                     {"PaddingRight", "24"},
                     {"PaddingBottom", "20"},
                     {"PaddingTop", "30"},
                     {"MinWidth", "300"},
                     {"PaddingBetweenChildren", "12"}});
    // Keeps the sheet smaller than the window beneath: a window of 800 by 600 gives a MaxWidth of
    // 780 and a MaxHeight of 590. Fractions are cut off. With no window, or one without a size, no
    // limit is set.
    if (const std::shared_ptr<mac::Window> beneath = parentWindow()) {
        const mac::Size size = beneath->frame().size;
        if (size.width > 0 && size.height > 0) {
            sheetElement_->setProperty(std::to_string(static_cast<long>(size.width - 20)), "MaxWidth");
            sheetElement_->setProperty(std::to_string(static_cast<long>(size.height - 10)), "MaxHeight");
        }
    }
    sheetElement_->addChild(content);
    std::shared_ptr<ZinqElement> vertical = parser.createElement("VerticalPanel");
    std::shared_ptr<ZinqElement> horizontal = parser.createElement("HorizontalPanel");
    // The sheet is as high as its content: the body starts at the top margin, as a page's content does, and the
    // buttons stand 12 points under it, apart from each other as in a page's button row.
    setAll(vertical, {{"Id", "SheetVertical"},
                      {"FillVertical", "true"},
                      {"FillHorizontal", "true"},
                      {"HorizontalAlignment", "Center"},
                      {"VerticalAlignment", "Top"}});
    setAll(horizontal, {{"Id", "SheetHorizontal"},
                        {"FillHorizontal", "true"},
                        {"HorizontalAlignment", "Right"},
                        {"VerticalAlignment", "Bottom"},
                        {"PaddingBetweenChildren", "10"}});

    const std::shared_ptr<ZinqElement> contentRoot = parser.loadFile(contentUrl);
    // The template lends its style alone; none of its elements join the sheet. When it has a
    // "PopupContainer", the four paddings are taken from there in place of the fixed ones above.
    if (templateUrl) {
        if (const std::shared_ptr<ZinqElement> style = parser.loadFile(*templateUrl)) {
            for (const char* property :
                 {"TextColor", "HighlightedTextColor", "DisabledTextColor", "FontName", "FontSize"})
                content->takeProperty(property, style);
            if (const std::shared_ptr<ZinqElement> popup = style->findElementWithId("PopupContainer"))
                for (const char* property : {"PaddingLeft", "PaddingRight", "PaddingTop", "PaddingBottom"})
                    content->takeProperty(property, popup);
            // The gap between the buttons of the template's button row, where it sets one.
            if (const std::shared_ptr<ZinqElement> buttons = style->findElementWithId("DialogButtons"))
                if (buttons->propertyWithName("PaddingBetweenChildren", false))
                    horizontal->takeProperty("PaddingBetweenChildren", buttons);
        }
    }
    // The content's direction is the whole sheet's (its button row's too), taken before any layout; the content
    // panel takes it from the root. So is the button that Escape clicks, which its buttons find at the root.
    sheetElement_->takeProperty("LayoutDirection", contentRoot);
    sheetElement_->takeProperty("EscapeKeyAction", contentRoot);
    content->takeProperty("LayoutDirection", sheetElement_);
    if (contentRoot) {
        const std::string kind = contentRoot->elementName();
        // A "TeskDialog" is split by element kind: a text and two buttons give a body of one child
        // and a row of two. A "Window" puts all its children in the body and has no button row. A
        // root of another kind is added whole, and both prepared panels go unused.
        if (kind == "TeskDialog" || kind == "Window") {
            for (const std::shared_ptr<ZinqElement>& child : contentRoot->children()) {
                contentRoot->removeChild(child);
                const bool button = kind == "TeskDialog" && child->elementName() == "Button";
                (button ? horizontal : vertical)->addChild(child);
            }
            content->addChild(vertical);
            if (kind == "TeskDialog")
                content->addChild(horizontal);
        } else {
            content->addChild(contentRoot);
        }
    }

    // A first size only: updateZinqNow() fits the panel to the tree after each layout, and show()
    // calls it before attaching the panel.
    const std::shared_ptr<mac::View> rootView = sheetElement_->view();
    const mac::Size size = rootView ? rootView->frame().size : mac::Size{};
    sheetPanel_ =
        mac::Panel::create(mac::Rect{{}, size}, mac::kBorderlessWindowMask, mac::BackingStoreType::Buffered, true);
    if (rootView)
        sheetPanel_->setContentView(rootView);
    sheetPanel_->setFloatingPanel(true);
    sheetPanel_->setAcceptsMouseMovedEvents(true);
    // The panel itself paints nothing, so what is seen of the sheet is what its elements draw.
    sheetPanel_->setBackgroundColor(mac::Color::clearColor());
    sheetPanel_->setOpaque(false);
    // The tree is complete, so layout requests are accepted from here on.
    updateScheduled_ = false;
    loaded_ = false;
}

// A sheet dropped while still attached is ended here, so that it does not go on blocking the
// window beneath.
TeskSheet::~TeskSheet() {
    cancelPerformsOf(this);
    if (loaded_ && sheetPanel_)
        if (const std::shared_ptr<mac::Window> beneath = sheetPanel_->sheetParent())
            beneath->endSheet(*sheetPanel_);
}

std::shared_ptr<mac::Window> TeskSheet::window() const {
    return sheetPanel_;
}

// Found through the root of the disabled element's tree on each call, so it is null once that
// element is gone or is in no window.
std::shared_ptr<mac::Window> TeskSheet::parentWindow() const {
    const std::shared_ptr<ZinqElement> beneath = disableElement_.lock();
    const std::shared_ptr<ZinqElement> root = beneath ? beneath->root() : nullptr;
    return root ? root->window() : nullptr;
}

std::shared_ptr<ZinqElement> TeskSheet::popupLayer() const {
    const std::shared_ptr<ZinqElement> beneath = disableElement_.lock();
    return beneath ? beneath->findElementWithId("PopupLayer") : nullptr;
}

// The element beneath belongs to another tree, which this sheet's own layout pass does not touch,
// so it is laid out here at once.
void TeskSheet::setBeneathDisabled(bool disabled) {
    if (const std::shared_ptr<ZinqElement> beneath = disableElement_.lock()) {
        beneath->setProperty(disabled ? "true" : "false", "Disabled");
        beneath->updateLayoutAll();
    }
}

// May be called again while the sheet is up: loaded_ then keeps it from being attached twice, and
// the panel just comes to the front. After closeWithKnownButton() the flag is clear and the sheet
// is attached anew.
void TeskSheet::show() {
    if (const std::shared_ptr<ZinqElement> layer = popupLayer()) {
        layer->setProperty("false", "Collapsed");
        for (const std::shared_ptr<ZinqElement>& child : layer->children())
            if (child->elementName() == "OverlapPanel") {
                layer->removeChild(child);
                // One panel at most is removed. Leaving the loop here also avoids walking on
                // through a list of children that has just changed.
                break;
            }
    }
    setBeneathDisabled(true);
    // Comes before beginSheet(), so that the panel has its laid-out size when it is attached.
    updateZinqNow();
    mac::Application::activateIgnoringOtherApps(true);
    if (!loaded_ && sheetPanel_) {
        const std::shared_ptr<mac::Window> beneath = parentWindow();
        TeskLog(kTeskLogVerbose, "disableElement root window: %@",
                beneath ? "window " + std::to_string(beneath->windowNumber()) : std::string("(null)"));
        if (beneath)
            beneath->beginSheet(sheetPanel_);
        // Set even when there was no window to attach to; this is why the closing code asks for
        // sheetParent() before it ends the sheet.
        loaded_ = true;
    }
    if (sheetPanel_)
        sheetPanel_->makeKeyAndOrderFront();
    mac::NotificationCenter::defaultCenter().post(kTeskSheetDidFinishShowingNotification, this);
}

// Puts the sheet out of sight without ending it: nothing is posted and loaded_ stays set, so
// show() brings the same sheet back. Use closeWithKnownButton() to finish it.
void TeskSheet::hide() {
    if (sheetPanel_)
        sheetPanel_->orderOut();
    setBeneathDisabled(false);
}

// Closes the sheet from code, with the same steps and notifications as a hit on that known button.
void TeskSheet::forceKnownButtonHit(const std::string& knownButton) {
    closeWithKnownButton(knownButton);
}

// The order matters to observers. At the first notification the panel is hidden but still attached
// and the element beneath is still disabled. At the second the sheet has ended and the element
// beneath is enabled again, so an observer can go on working there. Both carry the name of the
// button.
void TeskSheet::closeWithKnownButton(const std::string& knownButton) {
    // The sheet may be let go by an observer of its own notifications.
    const std::shared_ptr<TeskSheet> keep = shared_from_this();
    if (sheetPanel_)
        sheetPanel_->orderOut();
    auto& center = mac::NotificationCenter::defaultCenter();
    center.post(kTeskSheetWillCloseNotification, this, {{kTeskSheetKnownButtonKey, knownButton}});
    if (loaded_ && sheetPanel_) {
        // Cleared before endSheet(), so that a close reached from within that call does not end
        // the sheet a second time.
        loaded_ = false;
        if (const std::shared_ptr<mac::Window> beneath = sheetPanel_->sheetParent())
            beneath->endSheet(*sheetPanel_);
    }
    if (const std::shared_ptr<ZinqElement> layer = popupLayer())
        layer->setProperty("true", "Collapsed");
    setBeneathDisabled(false);
    center.post(kTeskSheetDidCloseWithKnownButtonNotification, this, {{kTeskSheetKnownButtonKey, knownButton}});
}

// Takes the sheet out of use without the notifications of a close. The client and the tree are let
// go, so later layout passes do nothing and forwarded calls get no answer.
void TeskSheet::invalidate() {
    cancelPerformsOf(this);
    // A panel left attached would keep the window beneath from every input for good.
    if (loaded_ && sheetPanel_)
        if (const std::shared_ptr<mac::Window> beneath = sheetPanel_->sheetParent())
            beneath->endSheet(*sheetPanel_);
    if (sheetPanel_)
        sheetPanel_->orderOut();
    sheetElement_.reset();
    clientHost_.reset();
    updateScheduled_ = false;
    loaded_ = false;
}

// Requests made during one event are joined into one pass, and those made while build() runs are
// ignored because the flag is already set. The closure holds the sheet weakly and does nothing if
// it is gone.
void TeskSheet::scheduleUpdate() {
    if (updateScheduled_)
        return;
    updateScheduled_ = true;
    std::weak_ptr<TeskSheet> weak = weak_from_this();
    performAfterCurrentEvent(this, [weak] {
        if (const std::shared_ptr<TeskSheet> self = weak.lock())
            self->updateZinqNow();
    });
}

void TeskSheet::updateZinqNow() {
    // Cleared first, so that a request made during the layout leads to a further pass.
    updateScheduled_ = false;
    if (!sheetElement_)
        return;
    ++layoutPasses_;
    sheetElement_->updateLayoutAll();
    // The panel follows the tree: the root view has its new size only after the layout, so the
    // panel is resized last.
    if (const std::shared_ptr<mac::View> rootView = sheetElement_->view(); rootView && sheetPanel_)
        sheetPanel_->setContentSize(rootView->frame().size);
}

// Like the other forwarded calls below, this answers none when the client host is gone; the
// yes-or-no calls then answer false.
std::optional<std::vector<std::string>> TeskSheet::resourcesURLs() {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host ? host->resourcesURLs() : std::nullopt;
}

std::optional<std::string> TeskSheet::imageByName(const std::string& imageId, bool isFile) {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host ? host->imageByName(imageId, isFile) : std::nullopt;
}

std::optional<std::string> TeskSheet::resourceFileWithName(const std::string& name) {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host ? host->resourceFileWithName(name) : std::nullopt;
}

std::optional<std::string> TeskSheet::resolveBinding(const std::string& name) {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host ? host->resolveBinding(name) : std::nullopt;
}

void TeskSheet::controlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string known = element ? element->stringPropertyWithName("KnownButton") : std::string();
    // Any KnownButton closes the sheet, whereas a TeskDialog reacts to "Ok" alone. The client gets
    // no control hit for it and learns of the choice from the notifications.
    if (!known.empty()) {
        closeWithKnownButton(known);
        return;
    }
    if (const std::shared_ptr<ZinqHost> host = clientHost_.lock())
        host->controlHit(element);
}

void TeskSheet::controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (const std::shared_ptr<ZinqHost> host = clientHost_.lock())
        host->controlDoubleClicked(element);
}

bool TeskSheet::handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host && host->handleKeystroke(keystroke, inElement);
}

bool TeskSheet::canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host && host->canElement(element, changeTextTo);
}

// The one-call sheet.

void EasyTeskSheet::setSharedResourceLoader(std::shared_ptr<ResourceLoader> loader) {
    easySheetLoader() = std::move(loader);
}

// The page supplies the host, through its controller, and the element to disable, through its
// window. Without a window the sheet has no parent and disables nothing; without a host, create()
// logs an Error line and answers null.
std::shared_ptr<EasyTeskSheet> EasyTeskSheet::runEasyTeskSheet(const std::optional<std::string>& name,
                                                               WizardState& page, Callback callback) {
    const auto host = std::dynamic_pointer_cast<ZinqHost>(page.wizardController());
    const auto window = std::dynamic_pointer_cast<TeskWizard>(page.teskWizard());
    return runEasyTeskSheet2(name, host, window ? window->rootElement() : nullptr, std::move(callback));
}

// The sheet is already showing when it is returned, and the caller need not keep the pointer, as
// run() makes the sheet hold itself. Null means that the name was missing or the host knows no
// such file.
std::shared_ptr<EasyTeskSheet> EasyTeskSheet::runEasyTeskSheet2(const std::optional<std::string>& name,
                                                                const std::shared_ptr<ZinqHost>& host,
                                                                const std::shared_ptr<ZinqElement>& rootElement,
                                                                Callback callback) {
    if (!name) {
        TeskLog(kTeskLogError, "Cannot run an Easy Tesk Sheet without a zinqFileName");
        return nullptr;
    }
    std::shared_ptr<EasyTeskSheet> sheet = create(*name, host, rootElement, std::move(callback));
    if (sheet)
        sheet->run();
    return sheet;
}

// The content file comes from the given host, while the template and the background come from the
// shared loader. Without that loader the sheet is still made, just without the two.
std::shared_ptr<EasyTeskSheet> EasyTeskSheet::create(const std::string& name, const std::shared_ptr<ZinqHost>& host,
                                                     const std::shared_ptr<ZinqElement>& rootElement,
                                                     Callback callback) {
    const std::optional<std::string> contentUrl = host ? host->resourceFileWithName(name) : std::nullopt;
    if (!contentUrl) {
        TeskLog(kTeskLogError, "Cannot run an Easy Tesk Sheet without a zinq file");
        return nullptr;
    }
    auto easy = std::make_shared<EasyTeskSheet>();
    // Set before the sheet is built, since the sheet's host calls come through this object to
    // zinqHost_. While it is being built sheet_ is still null, a case scheduleUpdate() and
    // windowElementShouldClose() allow for.
    easy->zinqHost_ = host;
    easy->callback_ = std::move(callback);
    const std::shared_ptr<ResourceLoader>& loader = easySheetLoader();
    const std::optional<std::string> templateUrl =
        loader ? loader->urlForResource("TeskDialogFrame", "zinq") : std::nullopt;
    const std::optional<std::string> backgroundUrl = loader ? loader->urlForResource("popup_mac", "png") : std::nullopt;
    easy->sheet_ = TeskSheet::sheetWithContent(*contentUrl, templateUrl, backgroundUrl, easy, rootElement);
    return easy;
}

void EasyTeskSheet::run() {
    // TeskSheet holds its client weakly, so without this reference the object would vanish as soon
    // as the caller dropped the result. controlHit() clears it after a button.
    keepAlive_ = shared_from_this();
    sheet_->show();
}

void EasyTeskSheet::controlHit(const std::shared_ptr<ZinqElement>& element) {
    // Hits on anything but a button go to the page's host and leave the sheet open.
    if (!element || element->elementName() != "Button") {
        if (zinqHost_)
            zinqHost_->controlHit(element);
        return;
    }
    // Keeps the object valid to the end of this method, as keepAlive_ may be the last other
    // reference.
    const std::shared_ptr<EasyTeskSheet> self = shared_from_this();
    // The button is reported as "Close" whichever it was; the callback gets the element itself and
    // can tell the buttons apart. Closing comes first, so the callback runs with the window
    // beneath enabled again.
    sheet_->forceKnownButtonHit("Close");
    // From another thread the call waits until the callback has run, so callback_ is not cleared
    // below while it is still in use.
    if (callback_) {
        // Waiting for the main thread from the main thread would never return: run it here.
        if (mac::MainLoop::isMainThread())
            callback_(element);
        else
            mac::MainLoop::performOnMain([this, element] { callback_(element); }, true);
    }
    // Let go now, so that the page's host and whatever the callback captured are not held until
    // the deferred release. Host calls that still arrive find no host and get none or false.
    zinqHost_.reset();
    callback_ = nullptr;
    // Released after the current event, as the sheet's own views are still in use.
    mac::MainLoop::deferRelease(sheet_);
    mac::MainLoop::deferRelease(self);
    // Ends the self-reference made by run(); the deferred release still holds the object until the
    // current event is over.
    keepAlive_.reset();
}

void EasyTeskSheet::controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (zinqHost_)
        zinqHost_->controlHit(element);
}

// As with the calls below, the page's host answers for the sheet's content until a button hit has
// let it go.
std::optional<std::vector<std::string>> EasyTeskSheet::resourcesURLs() {
    return zinqHost_ ? zinqHost_->resourcesURLs() : std::nullopt;
}

std::optional<std::string> EasyTeskSheet::imageByName(const std::string& imageId, bool isFile) {
    return zinqHost_ ? zinqHost_->imageByName(imageId, isFile) : std::nullopt;
}

std::optional<std::string> EasyTeskSheet::resourceFileWithName(const std::string& name) {
    return zinqHost_ ? zinqHost_->resourceFileWithName(name) : std::nullopt;
}

std::optional<std::string> EasyTeskSheet::resolveBinding(const std::string& name) {
    return zinqHost_ ? zinqHost_->resolveBinding(name) : std::nullopt;
}

bool EasyTeskSheet::handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) {
    return zinqHost_ && zinqHost_->handleKeystroke(keystroke, inElement);
}

bool EasyTeskSheet::canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) {
    return zinqHost_ && zinqHost_->canElement(element, changeTextTo);
}

// With no sheet there is nothing to ask, and closing is allowed.
bool EasyTeskSheet::windowElementShouldClose(const std::shared_ptr<ZinqElement>& element) {
    return !sheet_ || sheet_->windowElementShouldClose(element);
}

// The sheet owns the layout and joins repeated requests.
void EasyTeskSheet::scheduleUpdate() {
    if (sheet_)
        sheet_->scheduleUpdate();
}

} // namespace wizard
