#pragma once
// The modal alerts of the start-up checks. What the user sees is recorded in the journal (kind
// "AlertPanel": "Title", "Message", "Button", "WindowTitle", "AccessoryText", "AccessoryWidth" and
// "RightToLeft"), then shown by the application's display peer until answered; without a display the one
// button is taken at once.

#include "services/ResourceLoader.h"

#include <string>

inline constexpr const char* kAlertPanelJournalKind = "AlertPanel";
// The result of an alert's first button.
inline constexpr int kAlertFirstButtonReturn = 1000;

// A modal alert panel with one button; its window title is the product's display name in the user's
// language, its text right-aligned when the loader's locale writes right to left.
void ShowAlertPanel(ResourceLoader& strings, const std::string& title, const std::string& message,
                    const std::string& button);
// A modal alert whose text is shown in a 270-point text view (right-aligned and right-to-left when the
// loader's locale writes that way); answers the alert's result.
int RunAlertWithAccessoryText(ResourceLoader& strings, const std::string& message, const std::string& button);
// Whether the locale ("ar_SA", "he") writes right to left.
bool LocaleIsRightToLeft(const std::string& locale);
// The alert strings by number, unescaped; a missing string is empty.
std::string AlertString(ResourceLoader& strings, int stringId);
