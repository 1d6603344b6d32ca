#pragma once
// A wizard page of the tests' and benchmarks' own wizards: it shows one pane of the content file and names the page
// after it (none: the last). For programs that link wizard.

#include "wizard/state/WizardState.h"

#include <optional>
#include <string>
#include <utility>

namespace testsupport {

class PanePage : public wizard::WizardState {
public:
    PanePage(std::string identifier, std::string pane, std::optional<std::string> next)
        : WizardState(std::move(identifier)), pane_(std::move(pane)), next_(std::move(next)) {}
    std::optional<std::string> zinqViewID() override { return pane_; }
    std::optional<std::string> nextStateIdentifier() override { return next_; }

private:
    std::string pane_;
    std::optional<std::string> next_;
};

} // namespace testsupport
