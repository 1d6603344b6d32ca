/*
 * Creates the embedded web view and keeps it in step with the element's properties and host.
 * initializeView switches off the back-forward list, and updateView passes on the web folder, the
 * address and the user agent name on each call. Both do their browser work only when the view
 * really is a JovWebBrowser.
 */
#include "zinq/elements/ZinqWebBrowser.h"

#include "zinq/host/ZinqHost.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/views/JovWebBrowser.h"

std::shared_ptr<ZinqDefaults> ZinqWebBrowser::elementDefaults() {
    std::shared_ptr<ZinqDefaults> defaults = ZinqDefaults::defaultsWithValuesAndKeys({
        {"true", ZinqPropertyName::HasScrollBars},
        {"true", ZinqPropertyName::CanSelectContent},
        {"", ZinqPropertyName::Url},
        {"", ZinqPropertyName::UserAgent},
    });
    defaults->addBaseDefaults(ZinqBaseElement::elementDefaults());
    return defaults;
}

std::optional<ZinqViewClass> ZinqWebBrowser::viewClass() const {
    return ZinqViewClass{"JovWebBrowser", [](mac::Rect frame) { return std::make_shared<JovWebBrowser>(frame); }};
}

void ZinqWebBrowser::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::initializeView(view);
    if (auto* browser = dynamic_cast<JovWebBrowser*>(view.get()))
        browser->setMaintainsBackForwardList(false);
}

void ZinqWebBrowser::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::updateView(view);
    auto* browser = dynamic_cast<JovWebBrowser*>(view.get());
    if (!browser)
        return;
    // Files only from the host's web folder.
    const std::shared_ptr<ZinqHost> host = this->host();
    // No host and a host without a web folder both count as an empty folder, so a folder set
    // earlier is cleared when the host no longer gives one. This comes before goToURL so that the
    // view holds the current folder when it receives the address.
    const std::optional<std::string> webFolder = host ? host->webFolder() : std::nullopt;
    if (browser->webFolder() != webFolder.value_or(""))
        browser->setWebFolder(webFolder.value_or(""));
    // An empty Url is no address: the page shown stays.
    const std::string url = stringPropertyWithName(ZinqPropertyName::Url);
    browser->goToURL(url.empty() ? std::nullopt : std::optional<std::string>(url));
    const std::string userAgent = stringPropertyWithName(ZinqPropertyName::UserAgent);
    // The name is written only when it differs, so repeated passes leave the view's setting
    // untouched.
    if (browser->applicationNameForUserAgent() != userAgent)
        browser->setApplicationNameForUserAgent(userAgent);
}
