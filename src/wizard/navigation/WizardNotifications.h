#pragma once
// The wizard's navigation notifications (on the default notification centre, any sender).

namespace wizard {

// A page asks to move on; the user information key says whether the move counts as the user's.
inline constexpr const char* kWizardShouldAdvanceNotification = "WizardShouldAdvanceNotification";
inline constexpr const char* kWizardAdvanceIsUserInitiated = "WizardAdvanceIsUserInitiated";
// A page asks to go back, as the Back button does.
inline constexpr const char* kWizardShouldRollBackNotification = "WizardShouldRollBackNotification";
// The current page has no next page (the wizard ends); the object is the navigator.
inline constexpr const char* kNavigatedToNilStateNotification = "NavigatedToNilStateNotification";

} // namespace wizard
