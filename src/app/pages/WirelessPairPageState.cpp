/*
 * Runs the pages on which a waiting worker has its wireless settings confirmed, corrected or
 * applied. Each page fills its bindings and edits from the worker's values on entry, and on Next
 * answers the question the worker stopped at, which also resumes it. The two pages with edits
 * share the pair check, where both validators write one NextButtonEnabled binding and so must run
 * in a chain. A Next without a running worker, like other hits not handled here, goes on to the
 * base class.
 */
#include "app/pages/WirelessPairPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "mac/Format.h"
#include "platform/setup/HSSettings.h"
#include "services/ProductIdentity.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/element/ZinqElement.h"

// ---- the name and password pair

void WirelessPairPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    // This call is virtual: the derived page's initializeUI fills the edits and ends with the pair
    // check.
    initializeUI();
}

bool WirelessPairPageState::validateSSID(const std::string& text) {
    // The rule sees the trimmed text, the same form answerWithEdits sends, so " home " is checked
    // and sent as "home".
    const bool valid = setuppages::passesValueRule(WorkerKey::kWorkingWirelessSSID, setuppages::trimmedText(text));
    setValueForBinding(BindingSwitch(valid), "NextButtonEnabled");
    scheduleUpdate();
    return valid;
}

bool WirelessPairPageState::validateWirelessPassword(const std::string& text) {
    const bool valid = setuppages::passesValueRule(WorkerKey::kWorkingWirelessPassword, setuppages::trimmedText(text));
    setValueForBinding(BindingSwitch(valid), "NextButtonEnabled");
    scheduleUpdate();
    return valid;
}

void WirelessPairPageState::validatePair() {
    // The password is checked only after the name passes, since its result overwrites the name's:
    // a bad name with a good password would otherwise leave Next on.
    if (validateSSID(setuppages::elementText(*this, ssidEdit_)))
        validateWirelessPassword(setuppages::elementText(*this, passwordEdit_));
}

bool WirelessPairPageState::canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element,
                                                   const std::string& text) {
    const std::string id = element ? element->stringValueForProperty("Id") : std::string();
    // The changed edit is judged by the proposed text, its partner by the text on the page. The
    // changed one goes first; if it fails, Next is already off and the partner need not be looked
    // at.
    if (id == ssidEdit_) {
        if (validateSSID(text))
            validateWirelessPassword(setuppages::elementText(*this, passwordEdit_));
    } else if (id == passwordEdit_) {
        if (validateWirelessPassword(text))
            validateSSID(setuppages::elementText(*this, ssidEdit_));
    }
    // The edit accepts the text whether it passes or not, so the user can type through invalid
    // stages, such as a password still too short.
    return true;
}

void WirelessPairPageState::answerWithEdits(VazavevAduroroThreadObject& worker, const char* question) {
    // Both values go out together whichever question is answered, so the worker continues with the
    // pair as it stood on the page.
    setuppages::answerWorker(
        worker, question,
        {{WorkerKey::kWorkingWirelessSSID, setuppages::trimmedText(setuppages::elementText(*this, ssidEdit_))},
         {WorkerKey::kWorkingWirelessPassword,
          setuppages::trimmedText(setuppages::elementText(*this, passwordEdit_))}});
    setGlobalBinding(std::string("true"), "Working");
    scheduleUpdate();
}

// ---- the generated settings page

void EditGeneratedSettingsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    // NextButtonEnabled is left out on purpose of order: validatePair below decides it once the
    // edits are filled.
    setBindingsWithDictionary({{"BackNextButtonsVisible", "true"},
                               {"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())},
                               {"CancelButtonEnabled", "true"}});
    setuppages::setElementText(*this, ssidEdit_, setuppages::workerString(WorkerKey::kWorkingWirelessSSID));
    setuppages::setElementText(*this, passwordEdit_, setuppages::workerString(WorkerKey::kWorkingWirelessPassword));
    // Must come after both edits are set, because it reads their texts back from the page.
    validatePair();
}

void EditGeneratedSettingsPageState::run() {
    setuppages::focusElement(*this, ssidEdit_);
    SetupWizardState::run();
}

bool EditGeneratedSettingsPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    // The support link is tried before the buttons, so it does not depend on a running worker.
    if (setuppages::handleCustomerSupportHit(*this, element))
        return true;
    // Without a running worker nobody waits for the answer: the page must not start showing work.
    if (knownButtonOf(element) == "Next")
        if (auto worker = setuppages::runningWorker()) {
            answerWithEdits(*worker, kHSCEditGeneratedSettings);
            return true;
        }
    return SetupWizardState::handleControlHit(element);
}

// ---- the wrong name or password page

void WrongSSIDOrPasswordPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackNextButtonsVisible", "true"},
                               {"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())},
                               {"CancelButtonEnabled", "true"}});
    const std::string ssid = setuppages::workerString(WorkerKey::kWorkingWirelessSSID);
    // A password is shown only along with a name. With an empty name and a stored password
    // "secret12", both edits start empty.
    const std::string password =
        ssid.empty() ? std::string() : setuppages::workerString(WorkerKey::kWorkingWirelessPassword);
    setuppages::setElementText(*this, ssidEdit_, ssid);
    setuppages::setElementText(*this, passwordEdit_, password);
    // Since an empty name also empties the password, this is true exactly when there is a name.
    setValueForBinding(BindingSwitch(!ssid.empty() || !password.empty()), "PopulatedSSIDOrPassword");
    // The same worker flag chooses the message here, the focused edit in run and the question
    // answered on Next, so the three must be changed together.
    setValueForBinding(
        std::string(setuppages::workerFlag(WorkerKey::kInvalidSSIDError) ? "WrongSSID" : "WrongPassword"),
        "WrongSSIDOrPasswordState");
    validatePair();
}

void WrongSSIDOrPasswordPageState::run() {
    // The cursor starts in the edit that was rejected: the name when the flag is set, otherwise
    // the password.
    setuppages::focusElement(*this, setuppages::workerFlag(WorkerKey::kInvalidSSIDError) ? ssidEdit_ : passwordEdit_);
    SetupWizardState::run();
}

bool WrongSSIDOrPasswordPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (setuppages::handleCustomerSupportHit(*this, element))
        return true;
    if (knownButtonOf(element) == "Next")
        if (auto worker = setuppages::runningWorker()) {
            // The question is picked from the flag before the worker is resumed; the answer still
            // carries both edits, so the user may correct either one.
            answerWithEdits(*worker, setuppages::workerFlag(WorkerKey::kInvalidSSIDError) ? kHSCWrongWirelessSSID
                                                                                          : kHSCWrongWirelessPassword);
            return true;
        }
    return SetupWizardState::handleControlHit(element);
}

// ---- the settings update page

void UpdateSettingsPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
    // Names no following page, as the worker's next notification chooses it.
    setNextStateIdentifier(std::nullopt);
}

void UpdateSettingsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    const std::string current = setuppages::workerString(WorkerKey::kCurrentAdminPassword);
    const std::string wireless = setuppages::workerString(WorkerKey::kWorkingWirelessPassword);
    // The router's administrator password becomes the wireless password; when they are equal nothing changes.
    const bool unchanged = wireless == current;
    // When the passwords match, both fields are blank; otherwise the old and the new one are shown
    // as they are.
    setBindingsWithDictionary({{"OldAdminPassword", unchanged ? std::string() : current},
                               {"NewAdminPassword", unchanged ? std::string() : wireless},
                               {"RadioEnabled", BindingSwitch(setuppages::workerFlag(WorkerKey::kRadioEnabled))},
                               {"SSIDBroadcast", BindingSwitch(setuppages::workerFlag(WorkerKey::kSSIDBroadcast))},
                               {"BackNextButtonsVisible", "true"},
                               {"NextButtonEnabled", "true"},
                               {"CancelButtonEnabled", "true"}});
}

bool UpdateSettingsPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (setuppages::handleCustomerSupportHit(*this, element))
        return true;
    // Without a running worker nobody waits for the answer: the page must not start showing work.
    if (element && element->elementId() == "NextButton")
        if (auto worker = setuppages::runningWorker()) {
            // Both bindings change before answerWorker, which resumes the worker; with Next off,
            // the same question is not offered for a second answer.
            setGlobalBinding(std::string("true"), "Working");
            setValueForBinding(std::string("false"), "NextButtonEnabled");
            // The empty list means plain consent: no worker value is changed by this page.
            setuppages::answerWorker(*worker, kHSCUpdateSettings, {});
            scheduleUpdate();
            return true;
        }
    return SetupWizardState::handleControlHit(element);
}

// ---- the installation choice page

std::optional<std::string>
ChangeInstalledToolAssociationPageState::getFriendlyModelName(const std::optional<std::string>& modelName) {
    if (!modelName)
        return std::nullopt;
    if (IsMainstreamModel(*modelName)) {
        // Mainstream models have a localized name: "Vd52" takes string 10076, the others 10075. If
        // the loader or the string is missing, the raw model name is shown instead.
        auto loader = resourceLoader();
        auto text = loader ? loader->localizedStringForID(*modelName == "Vd52" ? 10076 : 10075) : std::nullopt;
        return text.value_or(*modelName);
    }
    // Other models get no lookup, just the fixed prefix and the raw name.
    return mac::format("Tarvolk %@", *modelName);
}

void ChangeInstalledToolAssociationPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void ChangeInstalledToolAssociationPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setValueForBinding(std::string("true"), "BackNextButtonsVisible");
    auto installed = HSSettings::installedToolSettings();
    // Without installed settings or a model name the binding is not written at all, rather than
    // set to an empty text.
    if (auto name = getFriendlyModelName(installed ? installed->modelName() : std::nullopt))
        setValueForBinding(*name, "InstalledModelName");
    setBindingsWithDictionary({{"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())},
                               {"NextButtonEnabled", "true"},
                               {"CloseFlowButtonEnabled", "true"}});
}

void ChangeInstalledToolAssociationPageState::run() {
    SetupWizardState::run();
    // The count rises once per showing and is compared in shouldEnterState: with a maximum of 2,
    // counts 0 and 1 let the page in and 2 refuses it.
    ++countPageViews;
}

bool ChangeInstalledToolAssociationPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (setuppages::handleCustomerSupportHit(*this, element))
        return true;
    if (knownButtonOf(element) == "Next")
        if (auto worker = setuppages::runningWorker()) {
            auto choice = findStateElementWithId("ChangeInstalledToolAssociation");
            // A missing choice element counts as not selected, so the answer is "no" and
            // overwriting needs an explicit choice.
            const bool overwrite = choice && choice->boolValueForProperty("Selected");
            setuppages::answerWorker(*worker, kHSCOverwriteInstall,
                                     {{WorkerKey::kOverwriteInstall, overwrite ? "yes" : "no"}});
            setGlobalBinding(std::string("true"), "Working");
            scheduleUpdate();
            return true;
        }
    return SetupWizardState::handleControlHit(element);
}
