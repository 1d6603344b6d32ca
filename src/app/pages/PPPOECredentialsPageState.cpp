/*
 * Asks for a user name and password and hands them to the waiting worker, together with the state
 * of the skip box. Next follows the skip box and the two texts: UpdatePPPOECredentialsPage judges
 * what the elements hold, canElementChangeTextTo judges a text about to be entered. The flags the
 * worker keeps from earlier askings decide what the page says and how the box starts. An answer
 * needs a running worker; without one, the hit goes to SetupWizardState.
 */
#include "app/pages/PPPOECredentialsPageState.h"

#include "app/pages/SetupPageIdentifiers.h"
#include "app/pages/WorkerAnswerSupport.h"
#include "engine/HotspotModels.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "text/Utf8.h"
#include "zinq/element/ZinqElement.h"

namespace {

constexpr const char* kUsernameEdit = "PPPOEUsername";
constexpr const char* kPasswordEdit = "PPPOEPassword";
constexpr const char* kSkipCheckbox = "SkipPPPOECredentialsCheckbox";
constexpr const char* kCredentialsPanel = "PPPOECredentialsRowGridPanel";

} // namespace

void PPPOECredentialsPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void PPPOECredentialsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setValueForBinding(BindingSwitch(true), "BackNextButtonsVisible");
    // Any asking without the worker's first-time flag counts as a repeat and shows the text.
    setValueForBinding(BindingSwitch(!workerFlag(WorkerKey::kFirstTime)), "ProblemStillNotFixed");
    // A router still to be set up gets Back; for one already set up, the router type's name is
    // bound instead, UnknownRouter when no worker runs.
    if (!setuppages::routerAlreadySetUp()) {
        setValueForBinding(BindingSwitch(true), "BackButtonEnabled");
    } else {
        auto worker = runningWorker();
        const RouterType type = worker ? worker->getActualRouterType() : RouterType::UnknownRouter;
        setValueForBinding(text::wideToUtf8(GetRouterTypeName(type)), "RouterType");
    }
    m_pPPPOECredentialsRowGridPanel = findStateElementWithId(kCredentialsPanel);
    m_pSkipPPPOECredentialsCheckbox = findStateElementWithId(kSkipCheckbox);
    // When the worker's skip flag is set, the page starts with the box cleared and the edits open,
    // so the user can fill them in this time.
    if (workerFlag(WorkerKey::kSkipCredentials)) {
        if (auto box = m_pSkipPPPOECredentialsCheckbox.lock())
            box->setProperty(BindingSwitch(false), "Checked");
        if (auto panel = m_pPPPOECredentialsRowGridPanel.lock())
            panel->setProperty(BindingSwitch(false), "Disabled");
    }
    // Comes last because it reads the box that the lines above may just have cleared.
    UpdatePPPOECredentialsPage();
}

// A box that cannot be found counts as not checked, so Next then depends on the two texts alone.
bool PPPOECredentialsPageState::skipChecked() const {
    auto box = m_pSkipPPPOECredentialsCheckbox.lock();
    return box && box->boolValueForProperty("Checked");
}

void PPPOECredentialsPageState::UpdatePPPOECredentialsPage() {
    // With the box clear, name "u1" and an empty password give false; filling in the password or
    // checking the box gives true.
    const bool enabled = skipChecked() || (!setuppages::elementText(*this, kPasswordEdit).empty() &&
                                           !setuppages::elementText(*this, kUsernameEdit).empty());
    setValueForBinding(BindingSwitch(enabled), "NextButtonEnabled");
    scheduleUpdate();
}

// Called before the change is made, so the edited element still holds its old text: the new one
// comes from the argument and only the other edit is read. If the password is "x" and the name
// goes from "a" to empty, Next closes although the name element still says "a". The result is true
// for every text: the method watches and refuses nothing.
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
    const std::string known = knownButtonOf(element);
    const std::string id = element ? element->elementId() : std::string();
    if (known == "Next") {
        if (auto worker = runningWorker()) {
            // Read once, so the bindings and the answer below agree. With the box checked, Working
            // and BackButtonEnabled stay as they were; only Next closes.
            const bool skip = skipChecked();
            if (!skip) {
                setGlobalBinding(BindingSwitch(true), "Working");
                setValueForBinding(BindingSwitch(false), "BackButtonEnabled");
            }
            setValueForBinding(BindingSwitch(false), "NextButtonEnabled");
            // The texts of both edits go along even on a skip; the "yes" or "no" under
            // kSkipCredentials tells the two cases apart.
            setuppages::answerWorker(*worker, kHSCNeedPPPoECreds,
                                     {{WorkerKey::kPPPoEUsername, setuppages::elementText(*this, kUsernameEdit)},
                                      {WorkerKey::kPPPoEPassword, setuppages::elementText(*this, kPasswordEdit)},
                                      {WorkerKey::kSkipCredentials, skip ? "yes" : "no"}});
            scheduleUpdate();
            return true;
        }
    } else if (known == "Back") {
        // A telephone-line modem-router asking again goes back to its line settings, not out of the set-up.
        if (globalBinding("Working") != BindingSwitch(true) && !workerFlag(WorkerKey::kFirstTime) &&
            globalBinding("RouterType") == "DSLRouterRJ11") {
            // Reached only on a repeated asking while Working is not on; in the other cases Back
            // falls through to the base class at the end.
            autoAdvanceToState(std::string(kDSLTypePageStateIdentifier));
            return true;
        }
    } else if (id == kSkipCheckbox) {
        // The panel follows the box: checking it disables the edits and opens Next even when they
        // are empty, clearing it makes Next depend on the texts again.
        if (auto panel = m_pPPPOECredentialsRowGridPanel.lock())
            panel->setProperty(BindingSwitch(skipChecked()), "Disabled");
        UpdatePPPOECredentialsPage();
        return true;
    } else if (id == "SkipPPPOECreds") {
        if (auto worker = runningWorker()) {
            setGlobalBinding(BindingSwitch(true), "Working");
            setValueForBinding(BindingSwitch(false), "NextButtonEnabled");
            // Unlike Next with the box checked, this answer has empty texts and no
            // kSkipCredentials entry, and the page goes to Working.
            setuppages::answerWorker(*worker, kHSCNeedPPPoECreds,
                                     {{WorkerKey::kPPPoEUsername, ""}, {WorkerKey::kPPPoEPassword, ""}});
            return true;
        }
    }
    return SetupWizardState::handleControlHit(element);
}
