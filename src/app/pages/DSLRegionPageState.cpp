/*
 * Turns the worker's region settings into list rows and routes the user's choice. Preparing the
 * page builds the rows; hits on the list or the checkbox then decide whether Next is enabled, and
 * Next writes the choice to the worker. The worker's region value is either a whole region entry
 * or -1 for the checkbox, and both forms are read back here. A lone unnamed provider is answered
 * on the spot, while other regions move on to the provider list.
 */
#include "app/pages/DSLRegionPageState.h"

#include "app/pages/DslPageSupport.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "mac/Value.h"
#include "setup/worker/DslRegionLists.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/answers/DslAnswers.h"
#include "zinq/element/ZinqElement.h"

using namespace dslpages;

namespace {

// The page builds its rows only once the worker has data: the first initializeUI of the process comes from
// the wizard configuring its pages at start.
bool gRegionPageConfigured = false;

} // namespace

void DSLRegionPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void DSLRegionPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackButtonEnabled", BindingSwitch(false)},
                               {"BackNextButtonsVisible", BindingSwitch(true)},
                               {"CancelButtonEnabled", BindingSwitch(true)}});
    if (!gRegionPageConfigured) {
        gRegionPageConfigured = true;
        return;
    }
    m_pregionsListBox = findStateElementWithId("DslRegionsListBox");
    m_pregionsCheckbox = findStateElementWithId("DslRegionsCheckbox");
    clearListRows(m_pregionsListBox);
    const std::any regions = worker()->threadObjectForKey(WorkerKey::kDslSettings);
    // Data of another type, or none at all, leaves the list empty. Each row stores its own copy of
    // the region, because the local value is gone by the time next() reads the row.
    if (const auto* list = std::any_cast<mac::Value>(&regions); list && list->isArray())
        for (const mac::Value& region : list->arrayValue())
            addListRow(*this, m_pregionsListBox, region[kDslRegionNameKey].asString(),
                       std::make_shared<mac::Value>(region));
    // A chosen region is stored as a whole entry, which gives no number, so the comparison with -1
    // holds only after an earlier checkbox answer and restores that tick.
    if (m_pregionsCheckbox)
        m_pregionsCheckbox->setValueForProperty(BindingSwitch(workerNumber(WorkerKey::kRegionSelected) == -1),
                                                "Checked");
    applyListCheckBox(m_pregionsListBox, m_pregionsCheckbox);
    setValueForBinding(BindingSwitch(listOrCheckBoxChosen(m_pregionsListBox, m_pregionsCheckbox)), "NextButtonEnabled");
}

void DSLRegionPageState::run() {
    SetupWizardState::run();
    if (m_pregionsListBox)
        m_pregionsListBox->setFocus();
}

void DSLRegionPageState::next() {
    if (m_pregionsCheckbox && m_pregionsCheckbox->boolValueForProperty("Checked")) {
        // Back on the line page tests whether a provider value is present, so a leftover one would
        // send the user to the provider list instead of here.
        removeWorkerValue(WorkerKey::kIspSelected);
        setWorkerNumber(-1, WorkerKey::kRegionSelected);
        autoAdvanceToState(std::string(kDSLSettingsPageStateIdentifier));
        return;
    }
    // The cast is unchecked and fits because initializeUI stores a mac::Value in each row. With no
    // row selected the entry is null and the page stays put.
    const auto region = std::static_pointer_cast<mac::Value>(selectedEntry(m_pregionsListBox));
    if (!region)
        return;
    // The region has to be stored before the provider lookup, which works from the worker's
    // selected region.
    worker()->setThreadObject(*region, WorkerKey::kRegionSelected);
    const std::vector<DslIspSettings>* providers = getIspsFromSelectedRegion(*worker());
    // Only one shape skips the provider list: exactly one provider with an empty name. No
    // providers, two or more, or a single named one all go to the list.
    if (!providers || providers->size() != 1 || !providers->front().name.empty()) {
        autoAdvanceToState(std::string(kDSLISPListPageStateIdentifier));
        return;
    }
    // The region's line settings alone: no provider to choose.
    const DslIspSettings& only = providers->front();
    applyProvider(*this, only);
    if (dslTypeNeedsAddresses(only.internetType)) {
        // Together with the stored region, -1 makes Back on the addresses page return here.
        setWorkerNumber(-1, WorkerKey::kIspSelected);
        autoAdvanceToState(std::string(kDSLStaticSettingsPageStateIdentifier));
        return;
    }
    setWorkerNumber(0, WorkerKey::kIspSelected);
    // With no running worker the answers stay stored, but nothing is resumed and the page does not
    // change.
    if (auto running = runningWorker()) {
        setGlobalBinding(BindingSwitch(true), "Working");
        running->resumeThreadAfterUserInput();
        scheduleUpdate();
    }
}

bool DSLRegionPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (knownButtonOf(element) == "Next") {
        next();
        return true;
    }
    if (hasElementId(element, "DslRegionsCheckbox"))
        applyListCheckBox(m_pregionsListBox, m_pregionsCheckbox);
    if (hasElementId(element, "DslRegionsCheckbox") || hasElementId(element, "DslRegionsListBox")) {
        setValueForBinding(BindingSwitch(listOrCheckBoxChosen(m_pregionsListBox, m_pregionsCheckbox)),
                           "NextButtonEnabled");
        scheduleUpdate();
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}

bool DSLRegionPageState::handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (!hasElementId(element, "DslRegionsListBox"))
        return false;
    element->forceDefaultButton();
    return true;
}
