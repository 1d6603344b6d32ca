#include "app/pages/DSLISPListPageState.h"

#include "app/pages/DslPageSupport.h"
#include "app/pages/WorkerAnswerSupport.h"
#include "engine/DslIspDatabase.h"
#include "mac/Value.h"
#include "setup/worker/DslRegionLists.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/answers/DslAnswers.h"
#include "zinq/element/ZinqElement.h"

using namespace dslpages;

namespace {

// Each list page builds its rows only once the worker has data: the first initializeUI of the process
// comes from the wizard configuring its pages at start.
bool gRegionPageConfigured = false;
bool gIspListPageConfigured = false;

} // namespace

// ---- modem-router choice

void ModemRouterChoicePageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void ModemRouterChoicePageState::initializeUI() {
    SetupWizardState::initializeUI();
    setPageBindings(*this, {{"BackButtonEnabled", kFalse},
                            {"NextButtonEnabled", kTrue},
                            {"CancelButtonEnabled", kTrue},
                            {"BackNextButtonsVisible", kTrue}});
}

bool ModemRouterChoicePageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string button = knownButtonOf(element);
    if (button == "Next") {
        const std::shared_ptr<ZinqElement> router = findStateElementWithId("ModemRouterChoiceRouter");
        const bool behindModem = router && router->boolValueForProperty("Selected");
        setGlobalBinding(std::string(behindModem ? "DSLRouterRJ45" : "DSLRouterRJ11"), "RouterType");
        autoAdvanceToState(std::string("HotspotInstructionsPageStateIdentifier"));
        return true;
    }
    if (button == "Cancel") {
        autoAdvanceToState(std::nullopt);
        return true;
    }
    return setuppages::handleCustomerSupportHit(*this, element) || SetupWizardState::handleControlHit(element);
}

// ---- region

void DSLRegionPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void DSLRegionPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setPageBindings(*this,
                    {{"BackButtonEnabled", kFalse}, {"BackNextButtonsVisible", kTrue}, {"CancelButtonEnabled", kTrue}});
    if (!gRegionPageConfigured) {
        gRegionPageConfigured = true;
        return;
    }
    m_pregionsListBox = findStateElementWithId("DslRegionsListBox");
    m_pregionsCheckbox = findStateElementWithId("DslRegionsCheckbox");
    clearListRows(m_pregionsListBox);
    const std::any regions = worker()->threadObjectForKey(WorkerKey::kDslSettings);
    if (const auto* list = std::any_cast<mac::Value>(&regions); list && list->isArray())
        for (const mac::Value& region : list->arrayValue())
            addListRow(*this, m_pregionsListBox, region[kDslRegionNameKey].asString(),
                       std::make_shared<mac::Value>(region));
    if (m_pregionsCheckbox)
        m_pregionsCheckbox->setValueForProperty(
            std::string(trueOrFalse(workerNumber(WorkerKey::kRegionSelected) == -1)), "Checked");
    applyListCheckBox(m_pregionsListBox, m_pregionsCheckbox);
    setValueForBinding(std::string(trueOrFalse(listOrCheckBoxChosen(m_pregionsListBox, m_pregionsCheckbox))),
                       "NextButtonEnabled");
}

void DSLRegionPageState::run() {
    SetupWizardState::run();
    if (m_pregionsListBox)
        m_pregionsListBox->setFocus();
}

void DSLRegionPageState::next() {
    if (m_pregionsCheckbox && m_pregionsCheckbox->boolValueForProperty("Checked")) {
        removeWorkerValue(WorkerKey::kIspSelected);
        setWorkerNumber(-1, WorkerKey::kRegionSelected);
        autoAdvanceToState(std::string(kSettingsPage));
        return;
    }
    const auto region = std::static_pointer_cast<mac::Value>(selectedEntry(m_pregionsListBox));
    if (!region)
        return;
    worker()->setThreadObject(*region, WorkerKey::kRegionSelected);
    const std::vector<DslIspSettings>* providers = getIspsFromSelectedRegion(*worker());
    if (!providers || providers->size() != 1 || !providers->front().name.empty()) {
        autoAdvanceToState(std::string(kIspListPage));
        return;
    }
    // The region's line settings alone: no provider to choose.
    const DslIspSettings& only = providers->front();
    applyProvider(*this, only);
    if (dslTypeNeedsAddresses(only.internetType)) {
        setWorkerNumber(-1, WorkerKey::kIspSelected);
        autoAdvanceToState(std::string(kStaticPage));
        return;
    }
    setWorkerNumber(0, WorkerKey::kIspSelected);
    if (workerRuns()) {
        setGlobalBinding(std::string(kTrue), "Working");
        worker()->resumeThreadAfterUserInput();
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
        setValueForBinding(std::string(trueOrFalse(listOrCheckBoxChosen(m_pregionsListBox, m_pregionsCheckbox))),
                           "NextButtonEnabled");
        scheduleUpdate();
        return true;
    }
    return setuppages::handleCustomerSupportHit(*this, element) || SetupWizardState::handleControlHit(element);
}

bool DSLRegionPageState::handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (!hasElementId(element, "DslRegionsListBox"))
        return false;
    element->forceDefaultButton();
    return true;
}

// ---- provider list

void DSLISPListPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void DSLISPListPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setPageBindings(*this,
                    {{"BackButtonEnabled", kTrue}, {"BackNextButtonsVisible", kTrue}, {"CancelButtonEnabled", kTrue}});
    if (!gIspListPageConfigured) {
        gIspListPageConfigured = true;
        return;
    }
    m_pispsListBox = findStateElementWithId("DslIspsListBox");
    m_pispsCheckbox = findStateElementWithId("DslIspsCheckbox");
    clearListRows(m_pispsListBox);
    if (const std::vector<DslIspSettings>* providers = getIspsFromSelectedRegion(*worker()))
        for (std::size_t i = 0; i < providers->size(); ++i)
            if (!(*providers)[i].name.empty())
                addListRow(*this, m_pispsListBox, DslIspDatabase::stringWithwstring((*providers)[i].name.c_str()),
                           std::make_shared<mac::Value>(static_cast<long long>(i)));
    if (m_pispsListBox) {
        m_pispsListBox->setValueForProperty(std::string("-1"), "SelectedIndex");
        m_pispsListBox->setValueForProperty(std::string(kFalse), "Disabled");
    }
    if (m_pispsCheckbox)
        m_pispsCheckbox->setValueForProperty(std::string(kFalse), "Checked");
    setValueForBinding(std::string(trueOrFalse(listOrCheckBoxChosen(m_pispsListBox, m_pispsCheckbox))),
                       "NextButtonEnabled");
}

void DSLISPListPageState::run() {
    SetupWizardState::run();
    if (m_pispsListBox)
        m_pispsListBox->setFocus();
}

bool DSLISPListPageState::next() {
    const std::vector<DslIspSettings>* providers = getIspsFromSelectedRegion(*worker());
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
        autoAdvanceToState(std::string(kSettingsPage));
        return true;
    }
    if (!workerRuns())
        return false;
    const auto index = std::static_pointer_cast<mac::Value>(selectedEntry(m_pispsListBox));
    if (!index || !providers || index->asInteger() < 0 ||
        static_cast<std::size_t>(index->asInteger()) >= providers->size())
        return false;
    setWorkerNumber(index->asInteger(), WorkerKey::kIspSelected);
    const DslIspSettings& provider = (*providers)[static_cast<std::size_t>(index->asInteger())];
    applyProvider(*this, provider);
    if (dslTypeNeedsAddresses(provider.internetType)) {
        autoAdvanceToState(std::string(kStaticPage));
        return true;
    }
    setGlobalBinding(std::string(kTrue), "Working");
    setValueForBinding(std::string(kFalse), "NextButtonEnabled");
    worker()->resumeThreadAfterUserInput();
    scheduleUpdate();
    return true;
}

bool DSLISPListPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string button = knownButtonOf(element);
    if (button == "Next" && next())
        return true;
    if (button == "Back" && globalBinding("Working") != std::string(kTrue)) {
        removeWorkerValue(WorkerKey::kIspSelected);
        autoAdvanceToState(std::string(kRegionPage));
        return true;
    }
    if (hasElementId(element, "DslIspsCheckbox"))
        applyListCheckBox(m_pispsListBox, m_pispsCheckbox);
    if (hasElementId(element, "DslIspsCheckbox") || hasElementId(element, "DslIspsListBox")) {
        setValueForBinding(std::string(trueOrFalse(listOrCheckBoxChosen(m_pispsListBox, m_pispsCheckbox))),
                           "NextButtonEnabled");
        scheduleUpdate();
        return true;
    }
    return setuppages::handleCustomerSupportHit(*this, element) || SetupWizardState::handleControlHit(element);
}

bool DSLISPListPageState::handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (!hasElementId(element, "DslIspsListBox"))
        return false;
    element->forceDefaultButton();
    return true;
}
