/*
 * Shows an error's details in a sheet over the wizard, adds what the router tells, and copies the
 * text to the pasteboard on request. show() fills in what is known at once and makes the sheet
 * hold itself; the shown notification starts a LoadDetailsThread, whose results loadingFinished
 * puts into the bindings; the closed notification leads to finished(), which stops the loader and
 * lets the sheet go. The loader's results cross threads under detailsLock_, while a separate mutex
 * guards the loader factory and the last sheet. Resources and bindings are resolved through the
 * wizard's controller.
 */
#include "app/details/DetailsSheet.h"

#include "engine/HotSpotClient.h"
#include "engine/RouterCapabilities.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekAddresses.h"
#include "hnap/object/ZekDevice.h"
#include "mac/Format.h"
#include "mac/MainLoop.h"
#include "mac/NotificationCenter.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "platform/setup/Versioning.h"
#include "services/ProductIdentity.h"
#include "text/Utf8.h"
#include "wizard/hosts/TeskSheet.h"
#include "wizard/hosts/TeskWizard.h"
#include "wizard/resources/ResourceLoader.h"
#include "wizard/state/WizardState.h"
#include "zinq/element/ZinqElement.h"

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;

// Applies to GetDeviceSettings. The stop flag is looked at only between calls, so a stopped loader
// may go on this long before it notices.
constexpr int kDetailsCallTimeoutSeconds = 120;
// "unknown": what a row says where the sheet has no value for it.
constexpr unsigned kUnknownValueString = 11076;
// The thread object mirrors the stop request; isTERM reads term_ and not this.
constexpr const char* kTermKey = "TERM";

// Guards the two statics below. Their accessors hand out references without locking, so the caller
// must hold it.
std::mutex gDetailsSheetsLock;
DetailsSheet::LoaderFactory& loaderFactory() {
    static DetailsSheet::LoaderFactory factory;
    return factory;
}
// Weak, so that remembering the last sheet does not keep it alive.
std::weak_ptr<DetailsSheet>& lastSheet() {
    static std::weak_ptr<DetailsSheet> sheet;
    return sheet;
}

bool isTrue(const std::shared_ptr<ZinqElement>& element, const char* property) {
    return element->boolPropertyWithName(property);
}

} // namespace

// ---- the loader

LoadDetailsThread::~LoadDetailsThread() {
    terminate();
}

// The flag is cleared before the thread starts, so that a stop left over from an earlier run does
// not end the new one at once.
void LoadDetailsThread::start(const std::shared_ptr<void>& delegate, Callback callback) {
    term_ = false;
    startWithDelegate(delegate, std::move(callback));
    setThreadObject(false, kTermKey);
}

// Asks for a stop and returns without waiting. The flag goes up before the thread is abandoned, so
// the body finds it at its next check.
void LoadDetailsThread::terminate() {
    if (!running())
        return;
    term_ = true;
    setThreadObject(true, kTermKey);
    abandonThread();
}

bool LoadDetailsThread::isTERM() const {
    // An abandoned thread no longer counts as running; its body must stop all the same.
    return term_.load();
}

// Answers a copy made under the lock, since the thread may be writing through keep() at the same
// moment.
LoadDetailsThread::Details LoadDetailsThread::details() const {
    std::lock_guard<std::mutex> hold(detailsLock_);
    return details_;
}

// The member pointer picks the field, so each write goes through this one locked place.
void LoadDetailsThread::keep(std::optional<std::string> Details::*field, std::string value) {
    std::lock_guard<std::mutex> hold(detailsLock_);
    details_.*field = std::move(value);
}

// Collects what it can: a query that fails leaves its field unset and the next one is still tried.
// isTERM is checked between the router calls, so a stop also skips the queries that follow.
void LoadDetailsThread::run() {
    if (isTERM())
        return;
    // Without an installed tool's settings the client is made with no admin password.
    std::shared_ptr<HSSettings> installed = HSSettings::installedToolSettings();
    int error = 0;
    std::unique_ptr<Zek::Device> device = HotSpotCPPClient::NewHotSpotClient(
        installed ? std::optional<std::string>(installed->adminPasswordUTF8()) : std::nullopt, &error, std::nullopt,
        std::nullopt, false);
    if (device) {
        {
            Core::GetDeviceSettingsResponse settings;
            if (device->GetDeviceSettings(&settings, nullptr, kDetailsCallTimeoutSeconds) == 0) {
                if (isTERM())
                    return;
                const char* description = settings.GetModelDescription();
                const char* firmware = settings.GetFirmwareVersion();
                // A null answer is kept as an empty string, which known() later shows as unknown,
                // the same as an unset field.
                keep(&Details::modelDescription, description ? description : "");
                keep(&Details::firmwareVersion, firmware ? firmware : "");
            }
        }
        if (isTERM())
            return;

        Zek::IPv4Address cached;
        // A cached address that does not parse is replaced by a default-made one, so no half-read
        // value goes into the queries below.
        if (!cached.Parse(HotSpotCPPClient::GetCachedHotSpotIP().value_or(std::string()).c_str()))
            cached = Zek::IPv4Address();
        const auto address = static_cast<std::uint32_t>(cached.GetAddress());
        std::wstring typeName;
        // Only the answer 0 selects the Ext query; any other value takes the Base one.
        const std::int32_t typeStatus = IsDSLHotspotAtAddress(address) == 0
                                            ? GetHotspotExtWANTypeName(*device, &typeName)
                                            : GetHotspotBaseWANTypeName(*device, &typeName);
        if (typeStatus == 0) {
            if (isTERM())
                return;
            keep(&Details::encapsulationType, text::wideToUtf8(typeName));
        }

        if (isTERM())
            return;
        std::uint32_t wanAddress = 0;
        if (GetHotspotWANIPAddress(*device, address, &wanAddress) == 0)
            keep(&Details::wanIPAddress, Zek::IPv4Address(wanAddress).ToString());
        if (isTERM())
            return;
    }
    // Outside the device block, so both addresses can still be shown when no router client could
    // be made.
    if (std::optional<std::string> router = HotSpotCPPClient::GetCachedHotSpotIP(); router && !router->empty())
        keep(&Details::lanIPAddress, *router);
    if (std::optional<std::string> local = HotSpotCPPClient::GetLocalIPAddressForHotSpot(); local && !local->empty())
        keep(&Details::computerIPAddress, *local);
}

// ---- the sheet

void DetailsSheet::setLoaderFactory(LoaderFactory factory) {
    // Affects loaders made from now on; a sheet that already has its loader keeps it.
    std::lock_guard<std::mutex> hold(gDetailsSheetsLock);
    loaderFactory() = std::move(factory);
}

std::shared_ptr<DetailsSheet> DetailsSheet::openSheet() {
    std::lock_guard<std::mutex> hold(gDetailsSheetsLock);
    // Null when no sheet has been shown or the last one is gone.
    return lastSheet().lock();
}

// The caller may drop the returned pointer, since a shown sheet holds itself until it closes. Null
// means that the sheet was not shown.
std::shared_ptr<DetailsSheet>
DetailsSheet::showDetailsSheetForState(const std::shared_ptr<wizard::WizardState>& state, Callback callback,
                                       const std::optional<std::string>& errorCode,
                                       const std::optional<std::string>& errorDescription) {
    auto sheet = std::make_shared<DetailsSheet>(state, std::move(callback), errorCode, errorDescription);
    if (!sheet->show())
        return nullptr;
    return sheet;
}

DetailsSheet::DetailsSheet(std::shared_ptr<wizard::WizardState> state, Callback callback,
                           std::optional<std::string> code, std::optional<std::string> description)
    : state_(std::move(state)), callback_(std::move(callback)), code_(std::move(code)),
      description_(std::move(description)) {}

DetailsSheet::~DetailsSheet() {
    auto& center = mac::NotificationCenter::defaultCenter();
    center.removeObserver(shownObserver_);
    center.removeObserver(closedObserver_);
    if (loadThread_)
        loadThread_->terminate();
}

// Null without a state, or when its wizard controller is not a ZinqHost; the resource methods at
// the end then answer nullopt.
std::shared_ptr<ZinqHost> DetailsSheet::controllerHost() const {
    return state_ ? std::dynamic_pointer_cast<ZinqHost>(state_->wizardController()) : nullptr;
}

bool DetailsSheet::show() {
    const std::shared_ptr<wizard::ResourceLoader> loader = state_ ? state_->resourceLoader() : nullptr;
    const std::optional<std::string> content =
        loader ? loader->urlForResource(kErrorDetailsMarkup, "zinq") : std::nullopt;
    if (!content) {
        TeskLog(kTeskLogError, "The error details sheet has no markup");
        return false;
    }
    auto& center = mac::NotificationCenter::defaultCenter();
    std::weak_ptr<DetailsSheet> weakSelf = weak_from_this();
    // The observers hear about every TeskSheet, so a notification counts only if its object is
    // this sheet's own. The weak pointer keeps the observers from prolonging the sheet's life.
    auto mine = [weakSelf](const mac::Notification& notification) -> std::shared_ptr<DetailsSheet> {
        std::shared_ptr<DetailsSheet> self = weakSelf.lock();
        const auto* sheet = std::any_cast<wizard::TeskSheet*>(&notification.object);
        return self && sheet && self->sheet_ && *sheet == self->sheet_.get() ? self : nullptr;
    };
    shownObserver_ = center.addObserver(
        wizard::kTeskSheetDidFinishShowingNotification,
        [mine](const mac::Notification& notification) {
            if (auto self = mine(notification))
                self->shown();
        },
        this);
    closedObserver_ = center.addObserver(
        wizard::kTeskSheetDidCloseWithKnownButtonNotification,
        [mine](const mac::Notification& notification) {
            if (auto self = mine(notification))
                self->finished();
        },
        this);

    const auto window = std::dynamic_pointer_cast<wizard::TeskWizard>(state_->teskWizard());
    sheet_ = wizard::TeskSheet::sheetWithContent(*content, loader->urlForResource("TeskDialogFrame", "zinq"),
                                                 loader->urlForResource("popup_mac", "png"), shared_from_this(),
                                                 window ? window->rootElement() : nullptr);
    // The observers were added before the sheet was made, so this failure has to take them away
    // again. keepAlive_ is not yet set, so nothing holds the object afterwards but its caller.
    if (!sheet_ || !sheet_->rootElement()) {
        TeskLog(kTeskLogError, "The error details sheet could not be made");
        center.removeObserver(shownObserver_);
        center.removeObserver(closedObserver_);
        sheet_.reset();
        return false;
    }

    std::shared_ptr<HSSettings> sibling = HSSettings::siblingSettings();
    // The bindings are set before the sheet appears. This one stays "true" until loadingFinished
    // turns it off.
    setSheetBinding("true", "LoadingErrorDetails");
    // These six rows belong to the loader and start out empty; loadingFinished fills the same
    // names.
    for (const char* name : {"ModelDescription", "FirmwareVersion", "EncapsulationType", "WANIPAddress", "LANIPAddress",
                             "ComputerIPAddress"})
        setSheetBinding("", name);
    setSheetBinding(known(code_), "ErrorCode");
    setSheetBinding(known(description_), "ErrorDescription");
    setSheetBinding(known(sibling ? sibling->modelName() : std::nullopt), "ModelName");
    setSheetBinding(known(sibling ? sibling->serialNumber() : std::nullopt), "SerialNumber");
    setSheetBinding(mac::format("Mac OS X %@", Versioning::macOSVersion()), "OperatingSystem");
    setSheetBinding(Versioning::versionForCurrentBundle(), "Version");

    // A deliberate cycle: the sheet owns itself while it is open. finished() breaks it, and
    // without that the object would never be released.
    keepAlive_ = shared_from_this();
    {
        std::lock_guard<std::mutex> hold(gDetailsSheetsLock);
        lastSheet() = keepAlive_;
    }
    // Comes last, so that the bindings, keepAlive_ and the record of the last sheet are in place
    // when the shown notification arrives.
    sheet_->show();
    return true;
}

// An empty value counts as missing: a firmware version of "" is shown as string 11076. Without a
// resource loader, or without that string, the row stays empty.
std::string DetailsSheet::known(const std::optional<std::string>& value) const {
    if (value && !value->empty())
        return *value;
    const std::shared_ptr<wizard::ResourceLoader> loader = state_ ? state_->resourceLoader() : nullptr;
    return loader ? loader->localizedStringForID(kUnknownValueString).value_or(std::string()) : std::string();
}

void DetailsSheet::setSheetBinding(const std::string& value, const std::string& name) {
    // Does nothing before the sheet is made or after finished() has given it up.
    if (sheet_ && sheet_->rootElement())
        sheet_->rootElement()->setValueForBinding(value, name);
}

void DetailsSheet::shown() {
    // A repeated notification does not start a second loader while one is held.
    if (loadThread_)
        return;
    LoaderFactory factory;
    {
        // The factory is copied under the lock and called outside it, because the mutex is not
        // recursive: a factory that called openSheet or setLoaderFactory would otherwise block on
        // it.
        std::lock_guard<std::mutex> hold(gDetailsSheetsLock);
        factory = loaderFactory();
    }
    loadThread_ = factory ? factory() : std::make_shared<LoadDetailsThread>();
    if (!loadThread_)
        return;
    std::weak_ptr<DetailsSheet> weakSelf = weak_from_this();
    // The callback takes a weak pointer, so a finish that arrives after the sheet has gone does
    // nothing.
    loadThread_->start(shared_from_this(), [weakSelf](BackgroundThread* thread) {
        if (auto self = weakSelf.lock())
            self->loadingFinished(thread);
    });
}

void DetailsSheet::loadingFinished(BackgroundThread* thread) {
    // finished() clears loadThread_, so a result still under way from a stopped loader is ignored
    // here.
    if (!loadThread_ || thread != loadThread_.get())
        return;
    const LoadDetailsThread::Details details = loadThread_->details();
    // Each field is paired with its binding name; the names must match those emptied in show().
    const std::pair<const std::optional<std::string>*, const char*> results[] = {
        {&details.modelDescription, "ModelDescription"},   {&details.firmwareVersion, "FirmwareVersion"},
        {&details.encapsulationType, "EncapsulationType"}, {&details.wanIPAddress, "WANIPAddress"},
        {&details.lanIPAddress, "LANIPAddress"},           {&details.computerIPAddress, "ComputerIPAddress"},
    };
    // What the router did not tell is said to be unknown, rather than left an empty row.
    for (const auto& [value, name] : results)
        setSheetBinding(known(*value), name);
    setSheetBinding("false", "LoadingErrorDetails");
    scheduleUpdate();
    loadThread_.reset();
}

void DetailsSheet::controlHit(const std::shared_ptr<ZinqElement>& element) {
    if (!element)
        return;
    const std::string id = element->elementId();
    if (id == "Cancel") {
        // The loader may sit in a router call for minutes: it is told to stop and never waited for.
        const std::shared_ptr<DetailsSheet> keep = shared_from_this();
        // The forced hit may close the sheet, and finished() then gives up sheet_ and keepAlive_.
        // The local pointer above holds this object until the callback below has returned.
        if (sheet_)
            sheet_->forceKnownButtonHit("Cancel");
        if (state_ && callback_)
            callback_(element);
    } else if (id == "CopyDetails") {
        copyDetailsToClipBoard();
    }
}

// Gathers one line for each visible child of the details grid. A sheet without that grid copies an
// empty text.
void DetailsSheet::copyDetailsToClipBoard() {
    if (!cachedDetails_) {
        std::string text;
        const std::shared_ptr<ZinqElement> root = sheet_ ? sheet_->rootElement() : nullptr;
        const std::shared_ptr<ZinqElement> grid = root ? root->findElementWithId("DetailsGrid") : nullptr;
        if (grid)
            for (const std::shared_ptr<ZinqElement>& child : grid->children())
                if (std::optional<std::string> line = pullStringFromElement(child))
                    text += *line + "\n";
        TeskLog(kTeskLogInfo, "Copying settings:\n%@", text);
        // The text is cached only once loading is over. A copy taken earlier is read afresh next
        // time, so that it can pick up the loaded rows.
        if (!loading())
            cachedDetails_ = text;
        CopyStringToPasteboard(text);
        return;
    }
    CopyStringToPasteboard(*cachedDetails_);
}

std::optional<std::string> DetailsSheet::pullStringFromElement(const std::shared_ptr<ZinqElement>& element) {
    // A hidden or collapsed element drops its whole subtree, so the copy holds only what the sheet
    // shows.
    if (!element || !isTrue(element, "Visible") || isTrue(element, "Collapsed"))
        return std::nullopt;
    const std::string kind = element->elementName();
    if (kind == "Text" || kind == "RichText")
        return element->stringPropertyWithName("Text");
    const std::vector<std::shared_ptr<ZinqElement>> children = element->children();
    if (children.empty())
        return std::nullopt;
    std::string text;
    for (const std::shared_ptr<ZinqElement>& child : children)
        if (std::optional<std::string> part = pullStringFromElement(child); part && !part->empty())
            text += *part + " ";
    // A container whose children gave nothing answers nullopt, so the copy gets no blank line for
    // it.
    if (text.empty())
        return std::nullopt;
    return text;
}

// Undoes what show() and shown() set up, in an order that silences the observers and the loader
// before the sheet and the object itself are given up.
void DetailsSheet::finished() {
    auto& center = mac::NotificationCenter::defaultCenter();
    center.removeObserver(shownObserver_);
    center.removeObserver(closedObserver_);
    shownObserver_ = closedObserver_ = 0;
    // The loader is stopped and dropped, so its late finish no longer matches in loadingFinished.
    if (loadThread_) {
        loadThread_->terminate();
        loadThread_.reset();
    }
    if (sheet_) {
        // Released after the current event: the sheet is still on the stack of its own close.
        mac::MainLoop::deferRelease(std::move(sheet_));
    }
    {
        std::lock_guard<std::mutex> hold(gDetailsSheetsLock);
        // Another sheet may have been shown since, and its record must stay; only this sheet's own
        // entry is cleared.
        if (lastSheet().lock().get() == this)
            lastSheet().reset();
    }
    // Let go once the close has run its course.
    mac::MainLoop::deferRelease(std::move(keepAlive_));
}

// This and the three lookups after it pass the question to the wizard's controller, so the sheet
// draws on the same resources and bindings as the pages.
std::optional<std::vector<std::string>> DetailsSheet::resourcesURLs() {
    auto host = controllerHost();
    return host ? host->resourcesURLs() : std::nullopt;
}

std::optional<std::string> DetailsSheet::imageByName(const std::string& imageId, bool isFile) {
    auto host = controllerHost();
    return host ? host->imageByName(imageId, isFile) : std::nullopt;
}

std::optional<std::string> DetailsSheet::resourceFileWithName(const std::string& name) {
    auto host = controllerHost();
    return host ? host->resourceFileWithName(name) : std::nullopt;
}

std::optional<std::string> DetailsSheet::resolveBinding(const std::string& name) {
    auto host = controllerHost();
    return host ? host->resolveBinding(name) : std::nullopt;
}

void DetailsSheet::scheduleUpdate() {
    // The sheet may already have been given up by finished(), in which case there is nothing to
    // redraw.
    if (sheet_)
        sheet_->scheduleUpdate();
}
