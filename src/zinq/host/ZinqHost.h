#pragma once
// What the toolkit asks of the object that embeds an element tree (a wizard, dialog or sheet window, the wizard
// controller, a details sheet): files, images and binding values going in; control activations, keystrokes,
// text changes, window closing and layout requests coming out. The toolkit never reaches application code any
// other way.
//
// A host owns the root of its tree; elements hold their host weakly, so a host outlives its trees and a tree
// never keeps its host alive. Bindings of resource files hold the host weakly too, as their delegate.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zinq/binding/ZinqBindingDelegate.h"

class ZinqElement;

class ZinqHost : public ZinqBindingDelegate {
public:
    // The resource files (file URLs or Mac paths) a new parser reads before any markup; none for no files.
    virtual std::optional<std::vector<std::string>> resourcesURLs() = 0;
    // The location of an image; `isFile` says the markup gave the id as a file reference (its "file:" prefix
    // already removed). None means no image.
    virtual std::optional<std::string> imageByName(const std::string& imageId, bool isFile) = 0;
    // The location of a resource file (an Include's markup, an RTF viewer's text); none when unknown.
    virtual std::optional<std::string> resourceFileWithName(const std::string& name) = 0;
    // The folder (Mac path) whose files a web browser on the host's pages may show, sub-resources included;
    // none (the default) lets them show no file at all, only http(s) destinations the gate maps.
    virtual std::optional<std::string> webFolder() { return std::nullopt; }
    // resolveBinding (from ZinqBindingDelegate): asked by a root element when no element on the way up knows
    // the name, and by the bindings of resource files directly. None leaves the name undefined.

    // A control (button, hyperlink, drop-down, check box, radio button, list-box selection) was activated; the
    // host reads its Id and KnownButton.
    virtual void controlHit(const std::shared_ptr<ZinqElement>& element) = 0;
    virtual void controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) = 0;
    // The one character typed at the end of an edit field's text. True: the host consumed it and the field
    // takes back its previous text.
    virtual bool handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) = 0;
    // False rejects an edit field's text change; the field shows its previous text again.
    virtual bool canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) = 0;
    virtual bool windowElementShouldClose(const std::shared_ptr<ZinqElement>& element) = 0;
    // One later full layout of the host's root (updateLayoutAll); requests made before it runs give one layout.
    virtual void scheduleUpdate() = 0;

    // Optional: sent after an edit element's Text changed, only to hosts that answer true to the question.
    virtual bool respondsToElementTextPropertyChanged() const { return false; }
    virtual void elementTextPropertyChanged(const std::shared_ptr<ZinqElement>&) {}
};
