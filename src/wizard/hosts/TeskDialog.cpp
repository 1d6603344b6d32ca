/*
 * Builds a dialog window by moving the children of a content file into a frame file's tree, and
 * keeps finished dialogs by name. The tree's host is the TeskDialog, which deals with "Ok" and
 * layout itself and passes resource, binding and other input calls to its client host. For a
 * cached dialog that client is the TeskDialogCache, which answers from its resource loader and
 * bindings and ignores control hits. Layout requests are gathered into one pass after the current
 * event.
 */
#include "wizard/hosts/TeskDialog.h"

#include "mac/appkit/Window.h"
#include "wizard/bindings/Bindings.h"
#include "wizard/hosts/TeskWizard.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/binding/ZinqBindingChanges.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParser.h"

namespace wizard {

// Answers a dialog even when the frame cannot be loaded; rootElement() is then null, which is what
// the cache tests. A content file that cannot be loaded leaves the frame as it is.
std::shared_ptr<TeskDialog> TeskDialog::teskDialogWithFrame(const std::string& frameUrl, const std::string& contentUrl,
                                                            const std::shared_ptr<ZinqHost>& host) {
    auto dialog = std::make_shared<TeskDialog>();
    // Set before the files are parsed, so that a host call made during loading already reaches the
    // client.
    dialog->clientHost_ = host;
    const std::shared_ptr<ZinqParser> parser = ZinqParser::parserWithHost(dialog);
    dialog->windowElement_ = parser->loadFile(frameUrl);
    const std::shared_ptr<ZinqElement> contentRoot = parser->loadFile(contentUrl);
    const std::shared_ptr<ZinqElement>& frame = dialog->windowElement_;
    if (!frame)
        return dialog;
    if (contentRoot) {
        frame->takeProperty("Title", contentRoot);
        frame->takeProperty("BackgroundColor", contentRoot);
        const std::shared_ptr<ZinqElement> body = frame->findElementWithId("DialogContent");
        const std::shared_ptr<ZinqElement> buttons = frame->findElementWithId("DialogButtons");
        bool first = true;
        for (const std::shared_ptr<ZinqElement>& child : contentRoot->children()) {
            contentRoot->removeChild(child);
            // Position decides, not the kind of element: of three children, the first goes to
            // "DialogContent" and the other two to "DialogButtons".
            const std::shared_ptr<ZinqElement>& target = first ? body : buttons;
            first = false;
            if (target)
                target->addChild(child);
        }
    }
    if (const std::shared_ptr<mac::Window> shown = frame->window())
        shown->center();
    return dialog;
}

// The perform is registered under this address, so it must not outlive the object.
TeskDialog::~TeskDialog() {
    cancelPerformsOf(this);
}

std::shared_ptr<mac::Window> TeskDialog::window() const {
    return windowElement_ ? windowElement_->window() : nullptr;
}

// The window is reached through the root element, so it is ordered out before the element is let
// go. The flag is cleared because the cancelled perform will not do it, and scheduleUpdate() would
// otherwise ignore later requests. Afterwards layout does nothing and forwarded calls get the
// answers of a missing client.
void TeskDialog::invalidate() {
    cancelPerformsOf(this);
    updateScheduled_ = false;
    if (const std::shared_ptr<mac::Window> shown = window())
        shown->orderOut();
    windowElement_.reset();
    clientHost_.reset();
}

// Several requests during one event lead to one layout pass. The closure holds the dialog weakly,
// so a pending pass does not prolong its life.
void TeskDialog::scheduleUpdate() {
    if (updateScheduled_)
        return;
    updateScheduled_ = true;
    std::weak_ptr<TeskDialog> weak = weak_from_this();
    performAfterCurrentEvent(this, [weak] {
        if (const std::shared_ptr<TeskDialog> self = weak.lock())
            self->updateZinqNow();
    });
}

void TeskDialog::updateZinqNow() {
    // Cleared before the layout, so that a request made during it schedules another pass instead
    // of being lost.
    updateScheduled_ = false;
    if (!windowElement_)
        return;
    ++layoutPasses_;
    windowElement_->updateLayoutAll();
}

// This and the calls below answer none or false, or do nothing, once the client host is gone.
std::optional<std::vector<std::string>> TeskDialog::resourcesURLs() {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host ? host->resourcesURLs() : std::nullopt;
}

std::optional<std::string> TeskDialog::imageByName(const std::string& imageId, bool isFile) {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host ? host->imageByName(imageId, isFile) : std::nullopt;
}

std::optional<std::string> TeskDialog::resourceFileWithName(const std::string& name) {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host ? host->resourceFileWithName(name) : std::nullopt;
}

std::optional<std::string> TeskDialog::resolveBinding(const std::string& name) {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host ? host->resolveBinding(name) : std::nullopt;
}

void TeskDialog::controlHit(const std::shared_ptr<ZinqElement>& element) {
    // The window is hidden but the tree is kept, so a cached dialog can be shown again without
    // loading. Other KnownButton values go on to the client.
    if (element && element->stringPropertyWithName("KnownButton") == "Ok") {
        if (const std::shared_ptr<mac::Window> shown = window())
            shown->orderOut();
        return;
    }
    if (const std::shared_ptr<ZinqHost> host = clientHost_.lock())
        host->controlHit(element);
}

void TeskDialog::controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (const std::shared_ptr<ZinqHost> host = clientHost_.lock())
        host->controlDoubleClicked(element);
}

bool TeskDialog::handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host && host->handleKeystroke(keystroke, inElement);
}

bool TeskDialog::canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) {
    const std::shared_ptr<ZinqHost> host = clientHost_.lock();
    return host && host->canElement(element, changeTextTo);
}

// A cached dialog is shown even without a resource loader, which is needed just for loading a new
// one.
std::shared_ptr<TeskDialog> TeskDialogCache::showTeskDialogNamed(const std::string& name) {
    std::shared_ptr<TeskDialog> dialog = cachedDialog(name);
    if (!dialog && resourceLoader_) {
        const std::optional<std::string> frame = resourceLoader_->urlForResource("TeskDialogFrame", "zinq");
        const std::optional<std::string> content = resourceLoader_->urlForResource(name, "zinq");
        if (frame && content) {
            // The cache must itself be owned by a shared_ptr. It owns its dialogs while they hold
            // it weakly, so no ownership cycle arises.
            dialog = TeskDialog::teskDialogWithFrame(*frame, *content, shared_from_this());
            // A dialog without a root element is not kept, so the next call tries to load it
            // again.
            if (dialog->rootElement())
                dialogsByName_[name] = dialog;
            else
                dialog.reset();
        }
    }
    if (!dialog)
        return nullptr;
    // Laid out at once rather than scheduled, so the window comes to the front with its layout
    // done.
    dialog->updateZinqNow();
    if (const std::shared_ptr<mac::Window> shown = dialog->window())
        shown->makeKeyAndOrderFront();
    return dialog;
}

std::shared_ptr<TeskDialog> TeskDialogCache::cachedDialog(const std::string& name) const {
    const auto found = dialogsByName_.find(name);
    return found == dialogsByName_.end() ? nullptr : found->second;
}

std::optional<std::string> TeskDialogCache::imageByName(const std::string& imageId, bool /*isFile*/) {
    return resourceLoader_ ? resourceLoader_->urlForResource(imageId) : std::nullopt;
}

std::optional<std::string> TeskDialogCache::resourceFileWithName(const std::string& name) {
    return resourceLoader_ ? resourceLoader_->urlForResource(name) : std::nullopt;
}

void TeskDialogCache::setBindings(std::shared_ptr<Bindings> bindings) {
    ZinqBindingChanges::noteAllChanged();
    bindings_ = std::move(bindings);
}

std::optional<std::string> TeskDialogCache::resolveBinding(const std::string& name) {
    return bindings_ ? bindings_->valueForBinding(name) : std::nullopt;
}

} // namespace wizard
