/*
 * Shows the worker's connection type as one of five radio buttons and sends the user's pick back.
 * Preparing the page clears the buttons and selects the one for the stored type; Next turns the
 * selection into a number, stores it and lets the stored type choose the next step. Types 0 to 3
 * equal the button positions, while routed is 5 and also serves as the fallback in both
 * directions.
 */
#include "app/pages/DSLTypePageState.h"

#include "app/pages/DslPageSupport.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/answers/DslAnswers.h"
#include "zinq/element/ZinqElement.h"

using namespace dslpages;

namespace {

// The page reads the worker only once it has data: the first initializeUI of the process comes from the
// wizard configuring its pages at start.
bool gTypePageConfigured = false;

} // namespace

void DSLTypePageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void DSLTypePageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackButtonEnabled", BindingSwitch(true)},
                               {"BackNextButtonsVisible", BindingSwitch(true)},
                               {"NextButtonEnabled", BindingSwitch(true)},
                               {"CancelButtonEnabled", BindingSwitch(true)}});
    // The button bindings above are set on this first call as well; only the part that depends on
    // the worker is put off.
    if (!gTypePageConfigured) {
        gTypePageConfigured = true;
        return;
    }
    m_pdslTypePPPoERadioButton = findStateElementWithId("DSLTypePPPoERadioButton");
    m_pdslTypePPPoARadioButton = findStateElementWithId("DSLTypePPPoARadioButton");
    m_pdslTypeIPoARadioButton = findStateElementWithId("DSLTypeIPoARadioButton");
    m_pdslType1483BridgedDynamicRadioButton = findStateElementWithId("DSLType1483BridgedDynamicRadioButton");
    m_pdslType1483RoutedRadioButton = findStateElementWithId("DSLType1483RoutedRadioButton");
    // For the first four entries the index is the type number. The fifth is routed, whose number
    // is 5 and not its index 4, so the array cannot be indexed with that type directly.
    const std::shared_ptr<ZinqElement> buttons[] = {m_pdslTypePPPoERadioButton, m_pdslTypePPPoARadioButton,
                                                    m_pdslTypeIPoARadioButton, m_pdslType1483BridgedDynamicRadioButton,
                                                    m_pdslType1483RoutedRadioButton};
    // All are cleared first so that a selection from an earlier visit does not remain beside the
    // new one.
    for (const auto& button : buttons)
        if (button)
            button->setValueForProperty(BindingSwitch(false), "Selected");
    const long long type = workerNumber(WorkerKey::kDslSettingsType).value_or(-1);
    // Type 2 selects IPoA. Type 5, the -1 used when nothing is stored, and numbers outside 0 to 3
    // all select routed.
    const std::shared_ptr<ZinqElement>& chosen = type >= 0 && type <= 3 ? buttons[type] : buttons[4];
    if (chosen)
        chosen->setValueForProperty(BindingSwitch(true), "Selected");
}

std::int32_t DSLTypePageState::selectedType() const {
    const std::shared_ptr<ZinqElement> inOrder[] = {m_pdslTypePPPoERadioButton, m_pdslTypePPPoARadioButton,
                                                    m_pdslTypeIPoARadioButton, m_pdslType1483BridgedDynamicRadioButton};
    for (std::int32_t type = 0; type < 4; ++type)
        if (inOrder[type] && inOrder[type]->boolValueForProperty("Selected"))
            return type;
    // The routed button is not read: having none of the other four selected, or none of them
    // found, gives the same result.
    return 5;
}

void DSLTypePageState::run() {
    SetupWizardState::run();
}

bool DSLTypePageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string button = knownButtonOf(element);
    // Without a running worker nothing is stored and the hit goes to the base class.
    if (button == "Next" && runningWorker()) {
        setGlobalBinding(BindingSwitch(true), "Working");
        setValueForBinding(BindingSwitch(false), "NextButtonEnabled");
        answerDslType(*worker(), selectedType());
        // The branches follow what the worker holds after the answer, with routed assumed if that
        // is not a number.
        const long long type = workerNumber(WorkerKey::kDslSettingsType).value_or(5);
        // This case comes first, so that even on a first pass the worker is not resumed before the
        // addresses have been entered.
        if (dslTypeNeedsAddresses(static_cast<std::int32_t>(type))) {
            autoAdvanceToState(std::string(kDSLStaticSettingsPageStateIdentifier));
        } else if (workerFlag(WorkerKey::kFirstTime) || type == 3) {
            resumeWorkerAfterNext();
        } else {
            // Reached when this is not the first pass, the type is not bridged and no fixed
            // addresses are needed.
            autoAdvanceToState(std::string(kPPPOECredentialsPageStateIdentifier));
        }
        return true;
    }
    if (button == "Back" && globalBinding("Working") != BindingSwitch(true)) {
        autoAdvanceToState(std::string(kDSLSettingsPageStateIdentifier));
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}
