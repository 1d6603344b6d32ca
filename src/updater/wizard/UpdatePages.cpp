/*
 * Runs the update as two wizard pages: consent, then installation. The prompt page keeps the tick
 * in accepted_ and mirrors it into the binding that enables Next; committing the page stores the
 * agreement's hash. The progress page starts a worker thread, and updateFinished turns its result
 * into either a launch and an advance or a failure display. What the user sees is driven through
 * bindings, and scheduleUpdate follows the changes made after a page is up.
 */
#include "updater/wizard/UpdatePages.h"

#include "mac/MainLoop.h"
#include "mac/appkit/Application.h"
#include "platform/log/TeskLog.h"
#include "services/ApplicationLaunch.h"
#include "services/LicenceAgreement.h"
#include "services/ProductIdentity.h"
#include "updater/UpdateBackgroundThread.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/element/ZinqElement.h"

#include <atomic>

namespace {

constexpr const char* kTrue = "true";
constexpr const char* kFalse = "false";
constexpr unsigned kCloseButtonString = 12010;

// Shared by the whole process and set by the application delegate's constructor; true until then.
std::atomic<bool> gWizardAttended{true};

const char* truth(bool value) {
    return value ? kTrue : kFalse;
}

} // namespace

void SetUpdaterWizardAttended(bool attended) {
    gWizardAttended = attended;
}

void UpdatePromptState::prepareWithSessionData(wizard::WizardSessionData&) {
    // A tick from an earlier visit must not count: the page starts again with the flag, and Next
    // with it, switched off.
    accepted_ = false;
    setValueForBinding(std::string(kFalse), "NextButtonEnabled");
    setValueForBinding(std::string(kFalse), "Working");
    setNextStateIdentifier(std::string(kUpdateProgressStateIdentifier));
    setValueForBinding(GetSiblingModelName(), "ModelName");
}

bool UpdatePromptState::shouldAdvanceImmediately() {
    return IsEulaHashCurrent();
}

void UpdatePromptState::commitToSessionData(wizard::WizardSessionData&) {
    StoreEulaHash();
}

// True means the hit is used up: the controller then neither navigates nor asks its delegate. A
// Next hit with the box unticked therefore ends here, while one with the box ticked goes on to the
// base class.
bool UpdatePromptState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (!element)
        return false;
    const std::string elementId = element->elementId();
    if (elementId == "AcceptedEula") {
        accepted_ = element->boolPropertyWithName("Checked");
        setValueForBinding(std::string(truth(accepted_)), "NextButtonEnabled");
        scheduleUpdate();
        return true;
    }
    if (elementId == "ViewEula") {
        runEasyTeskSheet("ViewEula.zinq", {});
        return true;
    }
    // Next stores the agreement as accepted: not before the box is ticked, whatever sent it.
    if (element->stringPropertyWithName("KnownButton") == "Next" && !accepted_)
        return true;
    return HSWizardState::handleControlHit(element);
}

void UpdateProgressState::prepareWithSessionData(wizard::WizardSessionData&) {
    failed_ = false;
    setValueForBinding(std::string(kTrue), "CancelButtonCollapsed");
    setValueForBinding(std::string(kTrue), "NextButtonCollapsed");
    setValueForBinding(std::string(kTrue), "Working");
    setValueForBinding(std::string(kFalse), "UpdateFailed");
}

void UpdateProgressState::run() {
    // A second call while the worker is busy must not start another installation; a finished
    // worker is replaced by a new one.
    if (m_worker && m_worker->running())
        return;
    m_worker = std::make_shared<UpdateBackgroundThread>();
    m_worker->startWithDelegate(std::static_pointer_cast<UpdateProgressState>(shared_from_this()),
                                &UpdateProgressState::updateFinished);
}

void UpdateProgressState::updateFinished(BackgroundThread*) {
    // Read before the worker is given away below; with no worker the result counts as a failure.
    const bool installed = m_worker && m_worker->installed();
    // The thread keeps this page as its delegate: it goes once its callback has returned.
    mac::MainLoop::deferRelease(std::move(m_worker));
    // Leaves the member empty whether or not the call above took the pointer over, so worker() is
    // null from here on.
    m_worker.reset();
    setValueForBinding(std::string(kFalse), "Working");
    if (installed) {
        // Launched before the page advances, because advancing from this last page ends the wizard
        // and the application with it.
        LaunchInstalledTool();
        scheduleUpdate();
        autoAdvanceState();
        return;
    }
    // The product may be the previous version, half replaced or absent: nothing is launched, and the
    // failure stays on screen until the user closes the window.
    failed_ = true;
    TeskLog(kTeskLogError, "The update was not installed: the management tool is not launched");
    // Set now because the process may end much later, when the user closes the window, by a path
    // that sets no status of its own.
    mac::Application::shared().setExitStatus(kUpdateFailedExitStatus);
    setValueForBinding(std::string(kTrue), "UpdateFailed");
    if (const auto& loader = resourceLoader())
        setValueForBinding(loader->localizedStringForID(kCloseButtonString), "CancelButtonText");
    // prepareWithSessionData hid this button for the length of the installation; it comes back
    // with the Close caption as the way out.
    setValueForBinding(std::string(kFalse), "CancelButtonCollapsed");
    scheduleUpdate();
    if (!gWizardAttended)
        mac::Application::shared().terminate();
}

void UpdateProgressState::exit() {
    m_worker.reset();
}
