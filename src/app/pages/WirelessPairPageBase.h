#pragma once
// What the two pages of the wireless network's name and password share: the name and password edits,
// checked as a pair by the worker's value rules (Next only while both pass), and the answer with both texts
// trimmed once, after which the worker resumes and the page stays until its next notification.

#include "app/state/SetupWizardState.h"

#include <memory>
#include <optional>
#include <string>

class VazavevAduroroThreadObject;
class ZinqElement;

class WirelessPairPageBase : public SetupWizardState {
public:
    WirelessPairPageBase(std::string identifier, std::optional<std::string> view, std::string ssidEdit,
                         std::string passwordEdit)
        : SetupWizardState(std::move(identifier), std::move(view)), ssidEdit_(std::move(ssidEdit)),
          passwordEdit_(std::move(passwordEdit)) {}

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    bool canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element, const std::string& text) override;
    // Set "NextButtonEnabled" by the rule and answer it.
    bool validateSSID(const std::string& text);
    bool validateWirelessPassword(const std::string& text);

protected:
    // "NextButtonEnabled" from the two edits' current texts.
    void validatePair();
    // Both edits' texts, trimmed, become the worker's working values; then it resumes.
    void answerWithEdits(VazavevAduroroThreadObject& worker, const char* question);

    const std::string ssidEdit_;
    const std::string passwordEdit_;
};
