/*
 * Answers what the wizard asks for (session model, bindings, markup files) and handles the control
 * hits that come to it. The resource loader, the bindings and the dialog cache are shared state:
 * setting the cache hands it the loader and bindings already held, and later changes to either are
 * passed on, so the setters may be called in any order. A control hit is matched by identifier
 * first and ends in the FAQ, the support site, the privacy page or a hyperlink's dialog. A false
 * result means that nothing here handled it.
 */
#include "appshell/HSWizardControllerDelegateBase.h"

#include "engine/HotspotModels.h"
#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "mac/UrlParts.h"
#include "mac/Workspace.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "services/ProductIdentity.h"
#include "services/RedirectURLs.h"
#include "text/Utf8.h"
#include "zinq/binding/ZinqBindingChanges.h"
#include "zinq/element/ZinqElement.h"

#include <climits>

namespace {

constexpr const char* kFaqPrefix = "LaunchHotspotFAQ";
constexpr const char* kFaqAnchorPrefix = "LaunchHotspotFAQ?";

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Percent-escapes what a URL fragment may not hold as it stands (RFC 3986: unreserved characters,
// sub-delimiters, ":", "@", "/" and "?" stay), so an anchor cannot end the URL or start another part.
std::string escapedFragment(const std::string& anchor) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: a UTF-8 byte such as 0xC3 would be negative as a signed char, and
    // the shift below would index outside the hex table.
    for (unsigned char c : anchor) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string_view("-._~!$&'()*+,;=:@/?").find(char(c)) != std::string_view::npos;
        if (keep) {
            out += char(c);
        } else {
            // One byte becomes three characters: a space (0x20) gives "%20" and "é" (0xC3 0xA9)
            // gives "%C3%A9". "%" is not in the kept set, so an anchor that is already escaped is
            // escaped again: "%20" turns into "%2520".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

HSWizardControllerDelegateBase::HSWizardControllerDelegateBase(std::shared_ptr<HSBindings> bindings)
    : bindings_(std::move(bindings)) {
    // No bundle, no file and a failed load all end the same way: the model stays empty, the
    // failure is logged and the object is still built. An empty error text is logged as "not
    // found".
    const auto bundle = mac::Bundle::main();
    const auto path = bundle ? bundle->pathForResource("session", "mom") : std::nullopt;
    std::string error;
    if (path)
        objectModel_ = mac::ObjectModel::load(*path, &error);
    if (!objectModel_)
        TeskLog(kTeskLogError, "Could not load the session model: %@",
                error.empty() ? std::string("not found") : error);
}

// The member is assigned before the cache is told, because zinqResourcesURLs() looks its files up
// through the member and would otherwise answer from the old loader.
void HSWizardControllerDelegateBase::setResourceLoader(std::shared_ptr<HSResourceLoader> loader) {
    resourceLoader_ = std::move(loader);
    if (dialogCache_)
        dialogCache_->setResourceLoader(resourceLoader_, zinqResourcesURLs());
}

void HSWizardControllerDelegateBase::setBindings(std::shared_ptr<HSBindings> bindings) {
    // Another table: every name may answer otherwise.
    ZinqBindingChanges::noteAllChanged();
    bindings_ = std::move(bindings);
    if (dialogCache_)
        dialogCache_->setBindings(bindings_);
}

void HSWizardControllerDelegateBase::setDialogCache(std::shared_ptr<HSDialogCache> cache) {
    dialogCache_ = std::move(cache);
    // Passing null detaches the cache; handleHyperlink() then reports its hits as unhandled.
    if (!dialogCache_)
        return;
    dialogCache_->setResourceLoader(resourceLoader_, zinqResourcesURLs());
    dialogCache_->setBindings(bindings_);
}

void HSWizardControllerDelegateBase::resetBindings() {
    if (!bindings_)
        return;
    const std::string title = GetProductDisplayName(true);
    bindings_->setValueForBinding(title, "FullTitle");
    bindings_->setValueForBinding(title, "Title");
    bindings_->setValueForBinding(std::string("false"), "IsPopupShowing");

    // The screen with the least room decides how tall the wizard may be.
    std::int64_t height = INT_MAX;
    std::int64_t chrome = 0;
    for (const auto& screen : mac::Host::screenFrames()) {
        // The difference height - chrome is the smallest visible height so far. A 1080-high screen
        // with 1055 visible gives 1080 and 25; a second one, 900 high with 875 visible, then wins
        // with 900 and 25. On a tie the earlier screen stays, and with no screens the bindings get
        // 2147483647 and 0.
        if (float(screen.visibleHeight) < float(height - chrome)) {
            height = std::int64_t(screen.height);
            chrome = height - std::int64_t(screen.visibleHeight);
        }
    }
    bindings_->setValueForBinding(std::to_string(height), "WorkAreaHeight");
    bindings_->setValueForBinding(std::to_string(chrome), "WindowChromeHeight");
    if (resourceLoader_)
        bindings_->resetWithResourceLoader(*resourceLoader_);
}

std::optional<std::string> HSWizardControllerDelegateBase::zinqFrameFile() {
    return resourceLoader_ ? resourceLoader_->urlForResource("TeskDialogFrame", "zinq") : std::nullopt;
}

std::vector<std::string> HSWizardControllerDelegateBase::zinqResourcesURLs() {
    std::vector<std::string> urls;
    if (resourceLoader_)
        if (auto url = resourceLoader_->urlForResource("VizIduzUvuri", "prc"))
            urls.push_back(*url);
    return urls;
}

bool HSWizardControllerDelegateBase::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    return element && handleControlHitWithId(element->elementId(), element->elementName());
}

bool HSWizardControllerDelegateBase::handleControlHitWithId(const std::string& elementId,
                                                            const std::string& elementName) {
    // The FAQ is matched by prefix: "LaunchHotspotFAQ?wifi" opens it at "wifi", while
    // "LaunchHotspotFAQ" opens it without an anchor. The longer prefix contains the shorter one,
    // so it is tested inside this branch.
    if (startsWith(elementId, kFaqPrefix)) {
        std::optional<std::string> anchor;
        if (startsWith(elementId, kFaqAnchorPrefix))
            anchor = elementId.substr(std::string_view(kFaqAnchorPrefix).size());
        return launchHotspotFAQwithAnchor(anchor);
    }
    // Counts as handled whatever becomes of the opening, unlike the privacy page below, which
    // reports whether its URL was opened.
    if (elementId == "VisitSupportSite") {
        OpenSupportURL(GetSiblingModelName());
        return true;
    }
    if (elementId == "PrivacyPolicy")
        return mac::Workspace::openURL(kPrivacyPolicyURL);
    // The element's name is looked at last, so a hyperlink with one of the identifiers above keeps
    // its own action.
    if (elementName == "HyperLink")
        return handleHyperlink(elementId);
    return false;
}

// The name comes from a virtual method that answers none in the base, so hyperlinks work only
// where a derived delegate names dialogs.
bool HSWizardControllerDelegateBase::handleHyperlink(const std::string& elementId) {
    const auto dialog = dialogNameForHyperlinkId(elementId);
    if (!dialog || !dialogCache_)
        return false;
    dialogCache_->showTeskDialogNamed(*dialog);
    return true;
}

bool HSWizardControllerDelegateBase::launchHotspotFAQwithAnchor(const std::optional<std::string>& anchor) {
    const std::string folder = kFaqFolder;
    const std::string scripts = folder + "/scripts";
    // The folder is removed first, so nothing copied for an earlier launch, perhaps for another
    // model or language, remains beside the new page.
    if (mac::FileManager::fileExistsAtPath(folder))
        mac::FileManager::removeItemAtPath(folder);
    if (!ensurePathExists(scripts)) {
        TeskLog(kTeskLogError, "Could not create temp directory %@", folder);
        return false;
    }
    (void)copyResource("faq.header", "jpg", folder);
    (void)copyResource("faq.footer", "jpg", folder);
    (void)copyResource("style", "css", scripts);
    const std::string model = GetSiblingModelName();
    const std::string page = IsDSLModel(text::utf8ToWide(model).c_str()) ? "TarvolkDidezezDslFAQ" : "TarvolkDidezezFAQ";
    // The page is looked up on its own before copying because copyResource() returns true for a
    // missing resource. That suits the pictures and the style, but without this test a page that
    // was never copied would be opened.
    if (!resourceLoader_ || !resourceLoader_->pathForResource(page, "html") || !copyResource(page, "html", folder))
        return false;
    const std::string pageURL = mac::fileURLForPath(folder + "/" + page + ".html");
    // The anchor comes from markup: escaped, so it stays the fragment of this one URL.
    return mac::Workspace::openURL(anchor ? pageURL + "#" + escapedFragment(*anchor) : pageURL);
}

bool HSWizardControllerDelegateBase::copyResource(const std::string& name, const std::string& type,
                                                  const std::string& directory) {
    // Having no loader is treated like a missing resource. False is left for a folder that could
    // not be made or a copy that failed.
    const auto source = resourceLoader_ ? resourceLoader_->pathForResource(name, type) : std::nullopt;
    if (!source) {
        TeskLog(kTeskLogError, "Could not find resource %@", name + "." + type);
        return true;
    }
    if (!ensurePathExists(directory)) {
        TeskLog(kTeskLogError, "Could not create directory %@", directory);
        return false;
    }
    const std::string target = directory + "/" + name + "." + type;
    if (!mac::FileManager::copyItem(*source, directory, name + "." + type)) {
        TeskLog(kTeskLogError, "Could not create temp file \"%@\".", target);
        return false;
    }
    return true;
}
