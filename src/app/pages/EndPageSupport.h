#pragma once
// What the success and failure pages share: the last page of a run offers no Back and no Next, only Close
// (the Cancel button retitled), and leaving it ends the application. Main thread only.

namespace wizard {
class WizardState;
}

namespace endpages {

// The Close button's title.
inline constexpr unsigned kCloseButtonString = 10011;

// Back and Next hidden; the Cancel button titled Close and made the default (Return), enabled or not.
void showOnlyCloseButton(wizard::WizardState& page, bool closeEnabled);

} // namespace endpages
