#include "app/pages/MultipleHotspotSSIDsFoundPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "engine/HotspotModels.h"
#include "mac/Format.h"
#include "platform/log/TeskLog.h"
#include "services/AlertPanels.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParser.h"

#include <atomic>

namespace {

constexpr const char* kAdminPasswordEdit = "WrongAdminPasswordEdit";
constexpr const char* kUsernameEdit = "PPPOEUsername";
constexpr const char* kPasswordEdit = "PPPOEPassword";
constexpr const char* kSkipCheckbox = "SkipPPPOECredentialsCheckbox";
constexpr const char* kCredentialsPanel = "PPPOECredentialsRowGridPanel";
constexpr const char* kHotspotList = "AvailableHotspots";

std::atomic<bool> gHotspotListConfigured{false};

} // namespace

// ---- the administrator password page

void WrongAdminPasswordPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
    setNextStateIdentifier(std::nullopt);
}

void WrongAdminPasswordPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackNextButtonsVisible", "true"},
                               {"NextButtonEnabled", "true"},
                               {"CancelButtonEnabled", "true"},
                               {"AllowUserToClose", "true"},
                               {"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())}});
    validateAdminPassword(setuppages::elementText(*this, kAdminPasswordEdit));
}

bool WrongAdminPasswordPageState::validateAdminPassword(const std::string& text) {
    const bool valid = setuppages::passesValueRule(WorkerKey::kWorkingAdminPassword, setuppages::trimmedText(text));
    setValueForBinding(BindingSwitch(valid), "NextButtonEnabled");
    scheduleUpdate();
    return valid;
}

bool WrongAdminPasswordPageState::canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element,
                                                         const std::string& text) {
    if (element && element->elementId() == kAdminPasswordEdit) {
        validateAdminPassword(text);
        return true;
    }
    return SetupWizardState::canElementChangeTextTo(element, text);
}

void WrongAdminPasswordPageState::run() {
    setuppages::focusElement(*this, kAdminPasswordEdit);
    SetupWizardState::run();
}

bool WrongAdminPasswordPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (setuppages::handleCustomerSupportHit(*this, element))
        return true;
    if (element && element->elementId() == "NextButton") {
        if (auto worker = setuppages::runningWorker()) {
            const std::string password = setuppages::trimmedText(setuppages::elementText(*this, kAdminPasswordEdit));
            setGlobalBinding(std::string("true"), "Working");
            setuppages::answerWorker(*worker, kHSCWrongAdminPassword, {{WorkerKey::kWorkingAdminPassword, password}});
            scheduleUpdate();
            return true;
        }
    }
    return SetupWizardState::handleControlHit(element);
}

// ---- the PPPoE credentials page

void PPPOECredentialsPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void PPPOECredentialsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setValueForBinding(std::string("true"), "BackNextButtonsVisible");
    setValueForBinding(BindingSwitch(!setuppages::workerFlag(WorkerKey::kFirstTime)), "ProblemStillNotFixed");
    if (!setuppages::routerAlreadySetUp()) {
        setValueForBinding(std::string("true"), "BackButtonEnabled");
    } else {
        auto worker = setuppages::runningWorker();
        const RouterType type = worker ? worker->getActualRouterType() : RouterType::UnknownRouter;
        setValueForBinding(mac::wideToUtf8(GetRouterTypeName(type)), "RouterType");
    }
    m_pPPPOECredentialsRowGridPanel = findStateElementWithId(kCredentialsPanel);
    m_pSkipPPPOECredentialsCheckbox = findStateElementWithId(kSkipCheckbox);
    if (setuppages::workerFlag(WorkerKey::kSkipCredentials)) {
        if (auto box = m_pSkipPPPOECredentialsCheckbox.lock())
            box->setProperty(std::string("false"), "Checked");
        if (auto panel = m_pPPPOECredentialsRowGridPanel.lock())
            panel->setProperty(std::string("false"), "Disabled");
    }
    UpdatePPPOECredentialsPage();
}

bool PPPOECredentialsPageState::skipChecked() const {
    auto box = m_pSkipPPPOECredentialsCheckbox.lock();
    return box && box->boolValueForProperty("Checked");
}

void PPPOECredentialsPageState::UpdatePPPOECredentialsPage() {
    const bool enabled = skipChecked() || (!setuppages::elementText(*this, kPasswordEdit).empty() &&
                                           !setuppages::elementText(*this, kUsernameEdit).empty());
    setValueForBinding(BindingSwitch(enabled), "NextButtonEnabled");
    scheduleUpdate();
}

bool PPPOECredentialsPageState::canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element,
                                                       const std::string& text) {
    const std::string id = element ? element->elementId() : std::string();
    if (id == kUsernameEdit || id == kPasswordEdit) {
        const std::string other = setuppages::elementText(*this, id == kUsernameEdit ? kPasswordEdit : kUsernameEdit);
        setValueForBinding(BindingSwitch(!text.empty() && !other.empty()), "NextButtonEnabled");
        scheduleUpdate();
    }
    return true;
}

void PPPOECredentialsPageState::run() {
    setuppages::focusElement(*this, kUsernameEdit);
    SetupWizardState::run();
}

bool PPPOECredentialsPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (setuppages::handleCustomerSupportHit(*this, element))
        return true;
    const std::string known = knownButtonOf(element);
    const std::string id = element ? element->elementId() : std::string();
    if (known == "Next") {
        if (auto worker = setuppages::runningWorker()) {
            const bool skip = skipChecked();
            if (!skip) {
                setGlobalBinding(std::string("true"), "Working");
                setValueForBinding(std::string("false"), "BackButtonEnabled");
            }
            setValueForBinding(std::string("false"), "NextButtonEnabled");
            setuppages::answerWorker(*worker, kHSCNeedPPPoECreds,
                                     {{WorkerKey::kPPPoEUsername, setuppages::elementText(*this, kUsernameEdit)},
                                      {WorkerKey::kPPPoEPassword, setuppages::elementText(*this, kPasswordEdit)},
                                      {WorkerKey::kSkipCredentials, skip ? "yes" : "no"}});
            scheduleUpdate();
            return true;
        }
    } else if (known == "Back") {
        // A telephone-line modem-router asking again goes back to its line settings, not out of the set-up.
        if (globalBinding("Working") != "true" && !setuppages::workerFlag(WorkerKey::kFirstTime) &&
            globalBinding("RouterType") == "DSLRouterRJ11") {
            autoAdvanceToState(std::string("DSLTypePageStateIdentifier"));
            return true;
        }
    } else if (id == kSkipCheckbox) {
        if (auto panel = m_pPPPOECredentialsRowGridPanel.lock())
            panel->setProperty(BindingSwitch(skipChecked()), "Disabled");
        UpdatePPPOECredentialsPage();
        return true;
    } else if (id == "SkipPPPOECreds") {
        if (auto worker = setuppages::runningWorker()) {
            setGlobalBinding(std::string("true"), "Working");
            setValueForBinding(std::string("false"), "NextButtonEnabled");
            setuppages::answerWorker(*worker, kHSCNeedPPPoECreds,
                                     {{WorkerKey::kPPPoEUsername, ""}, {WorkerKey::kPPPoEPassword, ""}});
            return true;
        }
    }
    return SetupWizardState::handleControlHit(element);
}

// ---- the network choice page

void MultipleHotspotSSIDsFoundPageState::resetFirstInitializeForTesting() {
    gHotspotListConfigured = false;
}

std::string MultipleHotspotSSIDsFoundPageState::rowTitleForSSID(const std::string& ssid) {
    bool ok = true;
    const std::wstring wide = mac::utf8ToWide(ssid, &ok);
    std::string title;
    for (int i = 0; i < 7; ++i)
        title += "\u25CF";
    if (!ok)
        return title + ssid;
    const std::size_t shown = std::min(wide.size(), kShownSSIDCharacters);
    return title + mac::wideToUtf8(std::wstring_view(wide).substr(wide.size() - shown));
}

void MultipleHotspotSSIDsFoundPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void MultipleHotspotSSIDsFoundPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackNextButtonsVisible", "true"},
                               {"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())},
                               {"NextButtonEnabled", "true"}});
    if (!gHotspotListConfigured.exchange(true))
        return;

    auto list = findStateElementWithId(kHotspotList);
    m_hotspotListBox = list;
    if (!list)
        return;
    list->removeAllChildren();
    mac::Value networks;
    if (auto worker = setuppages::runningWorker()) {
        const std::any stored = worker->threadObjectForKey(WorkerKey::kMultipleHotspotNetworks);
        if (const auto* value = std::any_cast<mac::Value>(&stored))
            networks = *value;
    }
    TeskLog(kTeskLogInfo, "%@* SSIDs found\n%@", std::string("Zorva"), networks);
    auto parser = zinqParser();
    const bool rightToLeft = resourceLoader() && LocaleIsRightToLeft(resourceLoader()->locale());
    if (parser && networks.isArray()) {
        const auto records = networks.arrayValue();
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            auto row = parser->createElement("Text");
            if (!row)
                continue;
            row->setProperty(rowTitleForSSID((*it)["SSID"].asString()), "Text");
            row->setProperty(std::string("14"), "FontSize");
            row->setStoredObject(std::make_shared<mac::Value>(*it));
            if (rightToLeft) {
                // A network name reads left to right even in a right-to-left language.
                row->setProperty(std::string("LeftToRight"), "LayoutDirection");
                row->setProperty(std::string("Right"), "HorizontalAlignment");
            }
            list->addChild(row);
        }
    }
    list->setProperty(std::string("0"), "SelectedIndex");
    updateNextForSelection();
}

void MultipleHotspotSSIDsFoundPageState::run() {
    SetupWizardState::run();
    if (auto list = m_hotspotListBox.lock())
        list->setFocus();
}

std::shared_ptr<const mac::Value> MultipleHotspotSSIDsFoundPageState::selectedNetwork() {
    auto list = m_hotspotListBox.lock();
    if (!list)
        return nullptr;
    const int index = list->intValueForProperty("SelectedIndex");
    if (index < 0 || index >= list->childCount())
        return nullptr;
    auto row = list->childAtIndex(static_cast<unsigned>(index));
    return row ? std::static_pointer_cast<const mac::Value>(row->storedObject()) : nullptr;
}

void MultipleHotspotSSIDsFoundPageState::updateNextForSelection() {
    // A cleared selection (Ctrl-click on the selected row) names no network to hand on.
    setValueForBinding(BindingSwitch(selectedNetwork() != nullptr), "NextButtonEnabled");
    scheduleUpdate();
}

bool MultipleHotspotSSIDsFoundPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (setuppages::handleCustomerSupportHit(*this, element))
        return true;
    if (element && element->elementId() == kHotspotList) {
        updateNextForSelection();
        return true;
    }
    if (knownButtonOf(element) == "Next") {
        if (auto worker = setuppages::runningWorker()) {
            auto network = selectedNetwork();
            if (!network) {
                updateNextForSelection();
                return true;
            }
            setGlobalBinding(std::string("true"), "Working");
            setValueForBinding(std::string("false"), "NextButtonEnabled");
            setuppages::answerWorker(*worker, kHSCMultipleHotspotSSIDsFound,
                                     {{WorkerKey::kOriginalSSID, (*network)["SSID"].asString()}});
            scheduleUpdate();
            return true;
        }
    }
    return SetupWizardState::handleControlHit(element);
}

bool MultipleHotspotSSIDsFoundPageState::handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (element && element->elementId() == kHotspotList) {
        element->forceDefaultButton();
        return true;
    }
    return false;
}
