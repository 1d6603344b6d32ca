/*
 * Lets the user pick a provider from the selected region, or tick a box when it is not listed, and
 * stores the result for the worker. initializeUI rebuilds the rows and clears both controls; each
 * hit on either one recomputes whether Next is enabled. Next then leads to the line settings page,
 * to the static address page, or back to the waiting worker, depending on the choice and the
 * provider's type.
 */
#include "app/pages/DSLISPListPageState.h"

#include "app/pages/DslPageSupport.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "engine/DslIspDatabase.h"
#include "mac/Value.h"
#include "setup/worker/DslRegionLists.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/answers/DslAnswers.h"
#include "text/Utf8.h"
#include "zinq/element/ZinqElement.h"

using namespace dslpages;

namespace {

// The page builds its rows only once the worker has data: the first initializeUI of the process comes from
// the wizard configuring its pages at start.
bool gIspListPageConfigured = false;

} // namespace

void DSLISPListPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void DSLISPListPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackButtonEnabled", BindingSwitch(true)},
                               {"BackNextButtonsVisible", BindingSwitch(true)},
                               {"CancelButtonEnabled", BindingSwitch(true)}});
    // The flag belongs to the process and is not reset. The first call returns before it touches
    // the worker or looks up the controls, so both control pointers are still unset until the
    // second call.
    if (!gIspListPageConfigured) {
        gIspListPageConfigured = true;
        return;
    }
    m_pispsListBox = findStateElementWithId("DslIspsListBox");
    m_pispsCheckbox = findStateElementWithId("DslIspsCheckbox");
    clearListRows(m_pispsListBox);
    // Each row carries the provider's index in the region's list, not its row position. With the
    // names "", "A", "B" the nameless entry is skipped, and rows 0 and 1 carry 1 and 2, so next()
    // can index the list directly.
    if (const std::vector<DslIspSettings>* providers = getIspsFromSelectedRegion(*worker()))
        for (std::size_t i = 0; i < providers->size(); ++i)
            if (!(*providers)[i].name.empty())
                addListRow(*this, m_pispsListBox, text::wideToUtf8((*providers)[i].name),
                           std::make_shared<mac::Value>(static_cast<long long>(i)));
    if (m_pispsListBox) {
        m_pispsListBox->setValueForProperty(std::string("-1"), "SelectedIndex");
        m_pispsListBox->setValueForProperty(BindingSwitch(false), "Disabled");
    }
    if (m_pispsCheckbox)
        m_pispsCheckbox->setValueForProperty(BindingSwitch(false), "Checked");
    // Computed after both controls have been reset, so it reflects the cleared state and not the
    // previous visit's choice.
    setValueForBinding(BindingSwitch(listOrCheckBoxChosen(m_pispsListBox, m_pispsCheckbox)), "NextButtonEnabled");
}

void DSLISPListPageState::run() {
    SetupWizardState::run();
    if (m_pispsListBox)
        m_pispsListBox->setFocus();
}

bool DSLISPListPageState::next() {
    const std::vector<DslIspSettings>* providers = getIspsFromSelectedRegion(*worker());
    // The check box is tested first and wins over the list. The stored provider index is removed
    // so that an earlier pick does not remain, and the first nameless entry, if there is one,
    // supplies the settings.
    if (m_pispsCheckbox && m_pispsCheckbox->boolValueForProperty("Checked")) {
        removeWorkerValue(WorkerKey::kIspSelected);
        // The region's usual line settings when the database has them; without them the user types the
        // line in, as after the region page's own "not in the list".
        if (providers)
            for (const DslIspSettings& provider : *providers)
                if (provider.name.empty()) {
                    applyProvider(*this, provider);
                    break;
                }
        autoAdvanceToState(std::string(kDSLSettingsPageStateIdentifier));
        return true;
    }
    // Choosing from the list may end in resuming the worker, so this path needs one that is
    // running.
    if (!runningWorker())
        return false;
    const auto index = std::static_pointer_cast<mac::Value>(selectedEntry(m_pispsListBox));
    // Rejects a missing selection, a missing list and an index outside it before anything is
    // stored. With 3 providers, only 0 to 2 pass.
    if (!index || !providers || index->asInteger() < 0 ||
        static_cast<std::size_t>(index->asInteger()) >= providers->size())
        return false;
    setWorkerNumber(index->asInteger(), WorkerKey::kIspSelected);
    const DslIspSettings& provider = (*providers)[static_cast<std::size_t>(index->asInteger())];
    applyProvider(*this, provider);
    // A type that needs addresses goes to the static settings page first, and the worker is not
    // resumed here; the other types resume it at once.
    if (dslTypeNeedsAddresses(provider.internetType)) {
        autoAdvanceToState(std::string(kDSLStaticSettingsPageStateIdentifier));
        return true;
    }
    return resumeWorkerAfterNext();
}

bool DSLISPListPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string button = knownButtonOf(element);
    if (button == "Next" && next())
        return true;
    // While "Working" is true, Back skips this branch and goes to the base. Otherwise the stored
    // provider is dropped, because its index only has meaning within the region being left.
    if (button == "Back" && globalBinding("Working") != BindingSwitch(true)) {
        removeWorkerValue(WorkerKey::kIspSelected);
        autoAdvanceToState(std::string(kDSLRegionPageStateIdentifier));
        return true;
    }
    // The check box is applied to the list first, as the Next state below is worked out from both
    // controls.
    if (hasElementId(element, "DslIspsCheckbox"))
        applyListCheckBox(m_pispsListBox, m_pispsCheckbox);
    if (hasElementId(element, "DslIspsCheckbox") || hasElementId(element, "DslIspsListBox")) {
        setValueForBinding(BindingSwitch(listOrCheckBoxChosen(m_pispsListBox, m_pispsCheckbox)), "NextButtonEnabled");
        scheduleUpdate();
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}

// Only double clicks on the provider list are taken; others are reported as unhandled.
bool DSLISPListPageState::handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (!hasElementId(element, "DslIspsListBox"))
        return false;
    element->forceDefaultButton();
    return true;
}
