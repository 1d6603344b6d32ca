/*
 * Turns the entries of SetupPages.def into a table of rows, each with a page's names and a
 * function that makes the page. The table is built on the first request and shared from then on,
 * and the lookup returns pointers into it. The pane is worked out from the class name, so the .def
 * entries do not carry it. Each class named there needs its header included here, because its row
 * instantiates a template with the full type.
 */
#include "app/pages/SetupPages.h"

#include "app/pages/CancellingPageState.h"
#include "app/pages/ChangeInstalledToolAssociationPageState.h"
#include "app/pages/ConflictingGatewaysPageState.h"
#include "app/pages/DSLISPListPageState.h"
#include "app/pages/DSLRegionPageState.h"
#include "app/pages/DSLSettingsPageState.h"
#include "app/pages/DSLStaticSettingsPageState.h"
#include "app/pages/DSLTypePageState.h"
#include "app/pages/DidezezingPageState.h"
#include "app/pages/EditGeneratedSettingsPageState.h"
#include "app/pages/FailurePageState.h"
#include "app/pages/HotspotInstructionsPageState.h"
#include "app/pages/HotspotInstructionsPlugIncludedIntoHotspotPageState.h"
#include "app/pages/HotspotInstructionsPlugIncludedIntoModemPageState.h"
#include "app/pages/HotspotInstructionsPowerupPageState.h"
#include "app/pages/HotspotInstructionsWiredUnplugFromModemPageState.h"
#include "app/pages/HotspotInstructionsWiredUnplugFromPCPageState.h"
#include "app/pages/HotspotPreemptiveUpdatePageState.h"
#include "app/pages/LANCableInstructionsPageState.h"
#include "app/pages/ModemRouterChoicePageState.h"
#include "app/pages/MultipleHotspotSSIDsFoundPageState.h"
#include "app/pages/NoAdaptersFoundPageState.h"
#include "app/pages/NoSSIDsFoundPageState.h"
#include "app/pages/PPPOECredentialsPageState.h"
#include "app/pages/PowerOnAirportPageState.h"
#include "app/pages/RebootModemPageState.h"
#include "app/pages/SuccessPageState.h"
#include "app/pages/UpdateSettingsPageState.h"
#include "app/pages/WANCableInstructionsPageState.h"
#include "app/pages/WrongAdminPasswordPageState.h"
#include "app/pages/WrongSSIDOrPasswordPageState.h"

#include <string_view>

namespace {

// The page class is fixed by the template argument, so the lambda captures nothing and takes
// identifier and pane from its caller. Page must derive from SetupWizardState and have a
// constructor taking those two strings.
template <class Page> SetupPage pageRow(const char* className, const char* identifier) {
    return {className, identifier, SetupPagePane(className),
            [](const std::string& pageIdentifier, const std::string& pane) -> std::shared_ptr<SetupWizardState> {
                return std::make_shared<Page>(pageIdentifier, pane);
            }};
}

} // namespace

const std::vector<SetupPage>& SetupPageTable() {
    // A local static is initialized once, even with several threads, and being const it does not
    // change: pointers to its rows stay valid until the program ends. The # in the macro makes the
    // class name into text, so type and className cannot drift apart.
    static const std::vector<SetupPage> table = {
#define SETUP_PAGE(pageClass, identifier) pageRow<pageClass>(#pageClass, identifier),
#include "app/pages/SetupPages.def"
#undef SETUP_PAGE
    };
    return table;
}

// Compares row by row and returns the first match, so of two rows with the same identifier the
// later one would not be found.
const SetupPage* SetupPageWithIdentifier(const std::string& identifier) {
    for (const SetupPage& page : SetupPageTable())
        if (page.identifier == identifier)
            return &page;
    return nullptr;
}

std::string SetupPagePane(const std::string& className) {
    constexpr std::string_view kEnding = "State";
    // The length is checked first, as the subtraction would wrap around for a name under five
    // characters. "SuccessPageState" has 16 characters, ends in "State" and keeps its first 11,
    // "SuccessPage"; a name without that ending comes back unchanged.
    if (className.size() >= kEnding.size() &&
        className.compare(className.size() - kEnding.size(), kEnding.size(), kEnding) == 0)
        return className.substr(0, className.size() - kEnding.size());
    return className;
}
