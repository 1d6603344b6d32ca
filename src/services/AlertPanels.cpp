/*
 * Records modal alerts in the journal and then runs them through the shared application. Both
 * alert functions build two separate descriptions from the same arguments, the journal entry and
 * the AlertContent, so a change to one has to be repeated in the other. The text direction comes
 * from the loader's locale, while the caller passes the texts in ready for display.
 */
#include "services/AlertPanels.h"

#include "mac/Journal.h"
#include "mac/Value.h"
#include "mac/appkit/Application.h"
#include "services/MarkupText.h"
#include "services/ProductIdentity.h"

#include <unicode/uloc.h>

namespace {

// Used only for the journal entry; the AlertContent built below carries no width.
constexpr double kAccessoryTextWidth = 270;

} // namespace

bool LocaleIsRightToLeft(const std::string& locale) {
    return !locale.empty() && uloc_isRightToLeft(locale.c_str());
}

std::string AlertString(ResourceLoader& strings, int stringId) {
    // Text that cannot be unescaped becomes an empty string, so callers need no separate error
    // case.
    return UnescapeMarkupText(strings.localizedStringForID(stringId)).value_or(std::string());
}

void ShowAlertPanel(ResourceLoader& strings, const std::string& title, const std::string& message,
                    const std::string& button) {
    // Recorded before the modal run, so the entry is there while the alert still waits for its
    // answer.
    mac::Journal::record(kAlertPanelJournalKind, mac::Value::dictionary({
                                                     {"Title", title},
                                                     {"Message", message},
                                                     {"Button", button},
                                                     {"WindowTitle", GetProductDisplayName(true)},
                                                     {"RightToLeft", LocaleIsRightToLeft(strings.locale())},
                                                 }));
    mac::AlertContent alert;
    alert.windowTitle = GetProductDisplayName(true);
    alert.title = title;
    alert.message = message;
    alert.buttons = {button};
    alert.rightToLeft = LocaleIsRightToLeft(strings.locale());
    mac::Application::shared().runModalAlert(alert);
}

int RunAlertWithAccessoryText(ResourceLoader& strings, const std::string& message, const std::string& button) {
    // The text goes into the accessory view, so Title and Message are recorded as empty and stay
    // unset in the alert. No window title is set or recorded either.
    mac::Journal::record(kAlertPanelJournalKind, mac::Value::dictionary({
                                                     {"Title", ""},
                                                     {"Message", ""},
                                                     {"AccessoryText", message},
                                                     {"AccessoryWidth", kAccessoryTextWidth},
                                                     {"Button", button},
                                                     {"RightToLeft", LocaleIsRightToLeft(strings.locale())},
                                                 }));
    mac::AlertContent alert;
    alert.accessoryText = message;
    alert.buttons = {button};
    alert.rightToLeft = LocaleIsRightToLeft(strings.locale());
    return mac::Application::shared().runModalAlert(alert);
}
