/*
 * Gathers sixteen octet boxes into four addresses, checks them and gives them to the waiting
 * worker. Each edit is filtered to digits, may move the focus on, and sets Next from the range of
 * all the boxes. A hit on Next builds the addresses, then either marks the wrong ones or stores
 * the answer and resumes the worker. Box position ties it all together: the id table, the error
 * bindings and the address offsets share one order.
 */
#include "app/pages/DSLStaticSettingsPageState.h"

#include "app/pages/DslPageSupport.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "mac/MainLoop.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerKeys.h"
#include "zinq/element/ZinqElement.h"

#include <algorithm>

using namespace dslpages;

namespace {

// Four boxes per address, with the addresses starting at 0, 4, 8 and 12, so index 5 is the second
// subnet box. Moving an entry would change both the built addresses and the tab order.
constexpr const char* kStaticBoxIds[16] = {
    "DSLStaticSettingsIPByte1",      "DSLStaticSettingsIPByte2",      "DSLStaticSettingsIPByte3",
    "DSLStaticSettingsIPByte4",      "DSLStaticSettingsSubnetByte1",  "DSLStaticSettingsSubnetByte2",
    "DSLStaticSettingsSubnetByte3",  "DSLStaticSettingsSubnetByte4",  "DSLStaticSettingsGatewayByte1",
    "DSLStaticSettingsGatewayByte2", "DSLStaticSettingsGatewayByte3", "DSLStaticSettingsGatewayByte4",
    "DSLStaticSettingsDNSByte1",     "DSLStaticSettingsDNSByte2",     "DSLStaticSettingsDNSByte3",
    "DSLStaticSettingsDNSByte4",
};

// Same address order as the box table, because the marks set on Next are matched to these by
// index.
constexpr const char* kStaticErrorBindings[4] = {"StaticIPInvalid", "StaticSubnetIPInvalid", "StaticGatewayIPInvalid",
                                                 "StaticDNSIPInvalid"};

} // namespace

void DSLStaticSettingsPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void DSLStaticSettingsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackNextButtonsVisible", BindingSwitch(true)},
                               {"BackButtonEnabled", BindingSwitch(true)},
                               {"CancelButtonEnabled", BindingSwitch(true)}});
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i] = findStateElementWithId(kStaticBoxIds[i]);
    // Marks from an earlier visit would otherwise still show beside the boxes.
    clearInvalidBindings();
    setValueForBinding(BindingSwitch(areValuesValid()), "NextButtonEnabled");
}

void DSLStaticSettingsPageState::clearInvalidBindings() {
    for (const char* binding : kStaticErrorBindings)
        setValueForBinding(BindingSwitch(false), binding);
}

void DSLStaticSettingsPageState::autoTabFrom(const std::shared_ptr<ZinqElement>& box, const std::string& text) {
    // Only the length counts, not the range: 25 keeps the focus where it is, 255 moves it on.
    if (text.size() != 3)
        return;
    const auto it = std::find(boxes_.begin(), boxes_.end(), box);
    // The last DNS box has no successor; an element outside the table or a next box that was not
    // found ends here as well.
    if (it == boxes_.end() || it + 1 == boxes_.end() || !*(it + 1))
        return;
    // After the event: the edit field takes the new text and keeps the focus while it is asked.
    std::weak_ptr<ZinqElement> next = *(it + 1);
    // The task holds the next box weakly, so it does nothing if that box is gone by the time it
    // runs.
    mac::MainLoop::main().perform(
        [next] {
            if (std::shared_ptr<ZinqElement> box = next.lock())
                box->setFocus();
        },
        false);
}

std::uint32_t DSLStaticSettingsPageState::getAddressFromBytes(std::size_t firstBox) const {
    std::uint32_t address = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::shared_ptr<ZinqElement>& box = boxes_[firstBox + i];
        // This test must stay ahead of the dereference below, which relies on text in range having
        // a value.
        if (!isValueWithinRange(box))
            return 0; // an address the parser cannot read stays blank
        address |= static_cast<std::uint32_t>(*dslBoxValue(boxText(box))) << (8 * i);
    }
    return address;
}

bool DSLStaticSettingsPageState::isValueWithinRange(const std::shared_ptr<ZinqElement>& box) const {
    return box && isDslAddressByteText(boxText(box));
}

bool DSLStaticSettingsPageState::areValuesValid() const {
    return std::all_of(boxes_.begin(), boxes_.end(), [this](const auto& box) { return isValueWithinRange(box); });
}

bool DSLStaticSettingsPageState::canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element,
                                                        const std::string& text) {
    // A null element is treated as no box at all, since a search for null could match a box that
    // was not found.
    const auto it = element ? std::find(boxes_.begin(), boxes_.end(), element) : boxes_.end();
    if (it != boxes_.end() && !onlyDigits(text))
        return false;
    autoTabFrom(element, text);
    bool valid = it != boxes_.end() && isDslAddressByteText(text);
    // The edited box is skipped because it still holds its old text; the new text was judged
    // above. One bad box among the others is enough to disable Next.
    for (const auto& box : boxes_)
        if (valid && box != element)
            valid = isValueWithinRange(box);
    setValueForBinding(BindingSwitch(valid), "NextButtonEnabled");
    scheduleUpdate();
    return true;
}

void DSLStaticSettingsPageState::run() {
    SetupWizardState::run();
    if (boxes_[0])
        boxes_[0]->setFocus();
}

bool DSLStaticSettingsPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string button = knownButtonOf(element);
    // Without a worker to take the addresses the page would stay "working" for good: the hit goes on.
    if (button == "Next" && runningWorker()) {
        clearInvalidBindings();
        addresses_ = {getAddressFromBytes(0), getAddressFromBytes(4), getAddressFromBytes(8), getAddressFromBytes(12)};
        const DslAddressProblems problems = checkDslStaticAddresses(addresses_);
        // Same order as kStaticErrorBindings. Several addresses can be marked in one pass.
        const bool marks[] = {problems.ip, problems.subnet, problems.gateway, problems.dns};
        for (std::size_t i = 0; i < 4; ++i)
            if (marks[i])
                setValueForBinding(BindingSwitch(true), kStaticErrorBindings[i]);
        if (!problems.any()) {
            // The answer is stored before the resume, because the worker may read it as soon as it
            // continues.
            answerDslStaticAddresses(*worker(), addresses_);
            setGlobalBinding(BindingSwitch(true), "Working");
            worker()->resumeThreadAfterUserInput();
        }
        // Next goes off after a failed check too; an edit that leaves all the boxes in range turns
        // it on again.
        setValueForBinding(BindingSwitch(false), "NextButtonEnabled");
        scheduleUpdate();
        return true;
    }
    if (button == "Back" && globalBinding("Working") != BindingSwitch(true)) {
        const std::optional<long long> isp = workerNumber(WorkerKey::kIspSelected);
        const long long type = workerNumber(WorkerKey::kDslSettingsType).value_or(-1);
        const char* target = kDSLTypePageStateIdentifier;
        // A stored region with provider -1 came straight from the region page. Otherwise a stored
        // provider, on a first pass with type 2 or 5, came from the provider list. Provider 3 on a
        // first pass with type 5 goes back to the list; with type 1 it goes to the type page.
        if (workerHas(WorkerKey::kRegionSelected) && workerHas(WorkerKey::kIspSelected) && isp == -1)
            target = kDSLRegionPageStateIdentifier;
        else if (workerHas(WorkerKey::kIspSelected) && workerFlag(WorkerKey::kFirstTime) && (type == 2 || type == 5))
            target = kDSLISPListPageStateIdentifier;
        autoAdvanceToState(std::string(target));
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}
