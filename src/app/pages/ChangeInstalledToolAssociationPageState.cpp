/*
 * Asks whether the installed tool should switch to this router and passes the answer to the
 * waiting worker. Entering fills in the installed model's display name and the buttons, and each
 * run counts towards kMaximumPageViews. Next reads the choice, answers the worker and marks the
 * wizard as working.
 */
#include "app/pages/ChangeInstalledToolAssociationPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "mac/Format.h"
#include "platform/setup/HSSettings.h"
#include "services/ProductIdentity.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/element/ZinqElement.h"

std::optional<std::string>
ChangeInstalledToolAssociationPageState::getFriendlyModelName(const std::optional<std::string>& modelName) {
    if (!modelName)
        return std::nullopt;
    // Mainstream models get a localized text: string 10076 for "Vd52", 10075 for the others.
    // Without a loader or a string, the raw model name is used. A model outside that group, say
    // "X1", becomes "Tarvolk X1".
    if (IsMainstreamModel(*modelName)) {
        auto loader = resourceLoader();
        auto text = loader ? loader->localizedStringForID(*modelName == "Vd52" ? 10076 : 10075) : std::nullopt;
        return text.value_or(*modelName);
    }
    return mac::format("Tarvolk %@", *modelName);
}

void ChangeInstalledToolAssociationPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void ChangeInstalledToolAssociationPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setValueForBinding(BindingSwitch(true), "BackNextButtonsVisible");
    auto installed = HSSettings::installedToolSettings();
    // Without installed settings or a model name, "InstalledModelName" is left as it was.
    if (auto name = getFriendlyModelName(installed ? installed->modelName() : std::nullopt))
        setValueForBinding(*name, "InstalledModelName");
    setBindingsWithDictionary({{"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())},
                               {"NextButtonEnabled", BindingSwitch(true)},
                               {"CloseFlowButtonEnabled", BindingSwitch(true)}});
}

void ChangeInstalledToolAssociationPageState::run() {
    SetupWizardState::run();
    ++countPageViews;
}

bool ChangeInstalledToolAssociationPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (knownButtonOf(element) == "Next")
        if (auto worker = runningWorker()) {
            auto choice = findStateElementWithId("ChangeInstalledToolAssociation");
            // A missing choice element counts as "no", so the existing association is overwritten
            // only on an explicit selection.
            const bool overwrite = choice && choice->boolValueForProperty("Selected");
            setuppages::answerWorker(*worker, kHSCOverwriteInstall,
                                     {{WorkerKey::kOverwriteInstall, overwrite ? "yes" : "no"}});
            setGlobalBinding(BindingSwitch(true), "Working");
            scheduleUpdate();
            return true;
        }
    // Next also comes here when no worker is running, as there is nobody to answer.
    return SetupWizardState::handleControlHit(element);
}
