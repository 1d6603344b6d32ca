/*
 * Collects the line's VPI, VCI and multiplexing and passes them to the worker as one answer.
 * Preparing the page finds the boxes and sets Next from the text they already hold. After that
 * each edit is judged before it lands, and Next is worked out again from the proposed text and the
 * other box. The page keeps no copy of the values, so a hit on Next reads them from the boxes.
 */
#include "app/pages/DSLSettingsPageState.h"

#include "app/pages/DslPageSupport.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "engine/HotspotModels.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/answers/DslAnswers.h"
#include "text/Utf8.h"
#include "zinq/element/ZinqElement.h"

using namespace dslpages;

namespace {

// The page reads the worker only once it has data: the first initializeUI of the process comes from the
// wizard configuring its pages at start.
bool gSettingsPageConfigured = false;

} // namespace

void DSLSettingsPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void DSLSettingsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary(
        {{"BackNextButtonsVisible", BindingSwitch(true)}, {"CancelButtonEnabled", BindingSwitch(true)}});
    // The early return leaves the element members null, so the other methods have to cope with
    // missing boxes.
    if (!gSettingsPageConfigured) {
        gSettingsPageConfigured = true;
        return;
    }
    const bool firstTime = workerFlag(WorkerKey::kFirstTime);
    setValueForBinding(BindingSwitch(firstTime), "BackButtonEnabled");
    m_vpiEditBox = findStateElementWithId("DSLSettingsVPIEditBox");
    m_vciEditBox = findStateElementWithId("DSLSettingsVCIEditBox");
    m_muxDropDown = findStateElementWithId("DSLSettingsMUXDropDown");
    // A chosen provider may have filled the boxes already, so Next cannot wait for the first edit.
    setValueForBinding(BindingSwitch(isDslVpiText(boxText(m_vpiEditBox)) && isDslVciText(boxText(m_vciEditBox))),
                       "NextButtonEnabled");
    // Both flags must be off: a first pass, or a worker that skips credentials, does not count as
    // a remaining problem.
    const bool problem = !firstTime && !workerFlag(WorkerKey::kSkipCredentials);
    setValueForBinding(BindingSwitch(problem), "ProblemStillNotFixed");
    setValueForBinding(text::wideToUtf8(GetRouterTypeName(worker()->getActualRouterType())), "RouterType");
}

bool DSLSettingsPageState::canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element,
                                                  const std::string& text) {
    // Without the null test a null element would match a box that has not been found.
    const bool vpi = element && element == m_vpiEditBox;
    const bool vci = element && element == m_vciEditBox;
    if (!vpi && !vci)
        return true;
    // Empty text passes this test, so a box can be cleared; the range tests below then decide
    // about Next.
    if (!onlyDigits(text))
        return false;
    // The edited box still holds its old text here, so the new text is tested directly and only
    // the other box is read.
    const bool valid = vpi ? isDslVpiText(text) && isDslVciText(boxText(m_vciEditBox))
                           : isDslVciText(text) && isDslVpiText(boxText(m_vpiEditBox));
    setValueForBinding(BindingSwitch(valid), "NextButtonEnabled");
    scheduleUpdate();
    return true;
}

void DSLSettingsPageState::run() {
    SetupWizardState::run();
    if (m_vpiEditBox)
        m_vpiEditBox->setFocus();
}

bool DSLSettingsPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string button = knownButtonOf(element);
    if (button == "Next") {
        // A box without a readable value is sent as 0, and a missing drop-down as index 0.
        answerDslLine(*worker(), dslBoxValue(boxText(m_vpiEditBox)).value_or(0),
                      dslBoxValue(boxText(m_vciEditBox)).value_or(0),
                      m_muxDropDown ? m_muxDropDown->intValueForProperty("SelectedIndex") : 0);
        autoAdvanceToState(std::string(kDSLTypePageStateIdentifier));
        return true;
    }
    if (button == "Back") {
        // Only presence is tested, so a stored 0 or -1 counts as a provider too.
        autoAdvanceToState(std::string(workerHas(WorkerKey::kIspSelected) ? kDSLISPListPageStateIdentifier
                                                                          : kDSLRegionPageStateIdentifier));
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}
