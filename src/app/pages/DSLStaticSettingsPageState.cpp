#include "app/pages/DSLStaticSettingsPageState.h"

#include "app/pages/DslPageSupport.h"
#include "app/pages/WorkerAnswerSupport.h"
#include "engine/HotspotModels.h"
#include "mac/Format.h"
#include "mac/MainLoop.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerKeys.h"
#include "zinq/element/ZinqElement.h"

#include <algorithm>

using namespace dslpages;

namespace {

bool gSettingsPageConfigured = false;
bool gTypePageConfigured = false;

std::string boxText(const std::shared_ptr<ZinqElement>& box) {
    return box ? box->stringValueForProperty("Text") : std::string();
}

// The boxes of the line and of the addresses hold numbers: a pasted or typed text with anything else
// is refused as a whole.
bool onlyDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr const char* kStaticBoxIds[16] = {
    "DSLStaticSettingsIPByte1",      "DSLStaticSettingsIPByte2",      "DSLStaticSettingsIPByte3",
    "DSLStaticSettingsIPByte4",      "DSLStaticSettingsSubnetByte1",  "DSLStaticSettingsSubnetByte2",
    "DSLStaticSettingsSubnetByte3",  "DSLStaticSettingsSubnetByte4",  "DSLStaticSettingsGatewayByte1",
    "DSLStaticSettingsGatewayByte2", "DSLStaticSettingsGatewayByte3", "DSLStaticSettingsGatewayByte4",
    "DSLStaticSettingsDNSByte1",     "DSLStaticSettingsDNSByte2",     "DSLStaticSettingsDNSByte3",
    "DSLStaticSettingsDNSByte4",
};

constexpr const char* kStaticErrorBindings[4] = {"StaticIPInvalid", "StaticSubnetIPInvalid", "StaticGatewayIPInvalid",
                                                 "StaticDNSIPInvalid"};

} // namespace

// ---- DSL settings (the line)

void DSLSettingsPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void DSLSettingsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setPageBindings(*this, {{"BackNextButtonsVisible", kTrue}, {"CancelButtonEnabled", kTrue}});
    if (!gSettingsPageConfigured) {
        gSettingsPageConfigured = true;
        return;
    }
    const bool firstTime = workerFlag(WorkerKey::kFirstTime);
    setValueForBinding(std::string(trueOrFalse(firstTime)), "BackButtonEnabled");
    m_vpiEditBox = findStateElementWithId("DSLSettingsVPIEditBox");
    m_vciEditBox = findStateElementWithId("DSLSettingsVCIEditBox");
    m_muxDropDown = findStateElementWithId("DSLSettingsMUXDropDown");
    setValueForBinding(
        std::string(trueOrFalse(isDslVpiText(boxText(m_vpiEditBox)) && isDslVciText(boxText(m_vciEditBox)))),
        "NextButtonEnabled");
    const bool problem = !firstTime && !workerFlag(WorkerKey::kSkipCredentials);
    setValueForBinding(std::string(trueOrFalse(problem)), "ProblemStillNotFixed");
    setValueForBinding(mac::wideToUtf8(GetRouterTypeName(worker()->getActualRouterType())), "RouterType");
}

bool DSLSettingsPageState::canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element,
                                                  const std::string& text) {
    const bool vpi = element && element == m_vpiEditBox;
    const bool vci = element && element == m_vciEditBox;
    if (!vpi && !vci)
        return true;
    if (!onlyDigits(text))
        return false;
    const bool valid = vpi ? isDslVpiText(text) && isDslVciText(boxText(m_vciEditBox))
                           : isDslVciText(text) && isDslVpiText(boxText(m_vpiEditBox));
    setValueForBinding(std::string(trueOrFalse(valid)), "NextButtonEnabled");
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
        answerDslLine(*worker(), dslBoxValue(boxText(m_vpiEditBox)).value_or(0),
                      dslBoxValue(boxText(m_vciEditBox)).value_or(0),
                      m_muxDropDown ? m_muxDropDown->intValueForProperty("SelectedIndex") : 0);
        autoAdvanceToState(std::string(kTypePage));
        return true;
    }
    if (button == "Back") {
        autoAdvanceToState(std::string(workerHas(WorkerKey::kIspSelected) ? kIspListPage : kRegionPage));
        return true;
    }
    return setuppages::handleCustomerSupportHit(*this, element) || SetupWizardState::handleControlHit(element);
}

// ---- DSL type

void DSLTypePageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void DSLTypePageState::initializeUI() {
    SetupWizardState::initializeUI();
    setPageBindings(*this, {{"BackButtonEnabled", kTrue},
                            {"BackNextButtonsVisible", kTrue},
                            {"NextButtonEnabled", kTrue},
                            {"CancelButtonEnabled", kTrue}});
    if (!gTypePageConfigured) {
        gTypePageConfigured = true;
        return;
    }
    m_pdslTypePPPoERadioButton = findStateElementWithId("DSLTypePPPoERadioButton");
    m_pdslTypePPPoARadioButton = findStateElementWithId("DSLTypePPPoARadioButton");
    m_pdslTypeIPoARadioButton = findStateElementWithId("DSLTypeIPoARadioButton");
    m_pdslType1483BridgedDynamicRadioButton = findStateElementWithId("DSLType1483BridgedDynamicRadioButton");
    m_pdslType1483RoutedRadioButton = findStateElementWithId("DSLType1483RoutedRadioButton");
    const std::shared_ptr<ZinqElement> buttons[] = {m_pdslTypePPPoERadioButton, m_pdslTypePPPoARadioButton,
                                                    m_pdslTypeIPoARadioButton, m_pdslType1483BridgedDynamicRadioButton,
                                                    m_pdslType1483RoutedRadioButton};
    for (const auto& button : buttons)
        if (button)
            button->setValueForProperty(std::string(kFalse), "Selected");
    const long long type = workerNumber(WorkerKey::kDslSettingsType).value_or(-1);
    const std::shared_ptr<ZinqElement>& chosen = type >= 0 && type <= 3 ? buttons[type] : buttons[4];
    if (chosen)
        chosen->setValueForProperty(std::string(kTrue), "Selected");
}

std::int32_t DSLTypePageState::selectedType() const {
    const std::shared_ptr<ZinqElement> inOrder[] = {m_pdslTypePPPoERadioButton, m_pdslTypePPPoARadioButton,
                                                    m_pdslTypeIPoARadioButton, m_pdslType1483BridgedDynamicRadioButton};
    for (std::int32_t type = 0; type < 4; ++type)
        if (inOrder[type] && inOrder[type]->boolValueForProperty("Selected"))
            return type;
    return 5;
}

void DSLTypePageState::run() {
    SetupWizardState::run();
}

bool DSLTypePageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string button = knownButtonOf(element);
    if (button == "Next" && workerRuns()) {
        setGlobalBinding(std::string(kTrue), "Working");
        setValueForBinding(std::string(kFalse), "NextButtonEnabled");
        answerDslType(*worker(), selectedType());
        const long long type = workerNumber(WorkerKey::kDslSettingsType).value_or(5);
        if (dslTypeNeedsAddresses(static_cast<std::int32_t>(type))) {
            autoAdvanceToState(std::string(kStaticPage));
        } else if (workerFlag(WorkerKey::kFirstTime) || type == 3) {
            setGlobalBinding(std::string(kTrue), "Working");
            setValueForBinding(std::string(kFalse), "NextButtonEnabled");
            worker()->resumeThreadAfterUserInput();
            scheduleUpdate();
        } else {
            autoAdvanceToState(std::string("PPPOECrendentialsPageStateIdentifier"));
        }
        return true;
    }
    if (button == "Back" && globalBinding("Working") != std::string(kTrue)) {
        autoAdvanceToState(std::string(kSettingsPage));
        return true;
    }
    return setuppages::handleCustomerSupportHit(*this, element) || SetupWizardState::handleControlHit(element);
}

// ---- fixed addresses

void DSLStaticSettingsPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void DSLStaticSettingsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setPageBindings(*this,
                    {{"BackNextButtonsVisible", kTrue}, {"BackButtonEnabled", kTrue}, {"CancelButtonEnabled", kTrue}});
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i] = findStateElementWithId(kStaticBoxIds[i]);
    clearInvalidBindings();
    setValueForBinding(std::string(trueOrFalse(areValuesValid())), "NextButtonEnabled");
}

void DSLStaticSettingsPageState::clearInvalidBindings() {
    for (const char* binding : kStaticErrorBindings)
        setValueForBinding(std::string(kFalse), binding);
}

void DSLStaticSettingsPageState::autoTabFrom(const std::shared_ptr<ZinqElement>& box, const std::string& text) {
    if (text.size() != 3)
        return;
    const auto it = std::find(boxes_.begin(), boxes_.end(), box);
    if (it == boxes_.end() || it + 1 == boxes_.end() || !*(it + 1))
        return;
    // After the event: the edit field takes the new text and keeps the focus while it is asked.
    std::weak_ptr<ZinqElement> next = *(it + 1);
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
    const auto it = element ? std::find(boxes_.begin(), boxes_.end(), element) : boxes_.end();
    if (it != boxes_.end() && !onlyDigits(text))
        return false;
    autoTabFrom(element, text);
    bool valid = it != boxes_.end() && isDslAddressByteText(text);
    for (const auto& box : boxes_)
        if (valid && box != element)
            valid = isValueWithinRange(box);
    setValueForBinding(std::string(trueOrFalse(valid)), "NextButtonEnabled");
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
    if (button == "Next" && workerRuns()) {
        clearInvalidBindings();
        addresses_ = {getAddressFromBytes(0), getAddressFromBytes(4), getAddressFromBytes(8), getAddressFromBytes(12)};
        const DslAddressProblems problems = checkDslStaticAddresses(addresses_);
        const bool marks[] = {problems.ip, problems.subnet, problems.gateway, problems.dns};
        for (std::size_t i = 0; i < 4; ++i)
            if (marks[i])
                setValueForBinding(std::string(kTrue), kStaticErrorBindings[i]);
        if (!problems.any()) {
            answerDslStaticAddresses(*worker(), addresses_);
            setGlobalBinding(std::string(kTrue), "Working");
            worker()->resumeThreadAfterUserInput();
        }
        setValueForBinding(std::string(kFalse), "NextButtonEnabled");
        scheduleUpdate();
        return true;
    }
    if (button == "Back" && globalBinding("Working") != std::string(kTrue)) {
        const std::optional<long long> isp = workerNumber(WorkerKey::kIspSelected);
        const long long type = workerNumber(WorkerKey::kDslSettingsType).value_or(-1);
        const char* target = kTypePage;
        if (workerHas(WorkerKey::kRegionSelected) && workerHas(WorkerKey::kIspSelected) && isp == -1)
            target = kRegionPage;
        else if (workerHas(WorkerKey::kIspSelected) && workerFlag(WorkerKey::kFirstTime) && (type == 2 || type == 5))
            target = kIspListPage;
        autoAdvanceToState(std::string(target));
        return true;
    }
    return setuppages::handleCustomerSupportHit(*this, element) || SetupWizardState::handleControlHit(element);
}
