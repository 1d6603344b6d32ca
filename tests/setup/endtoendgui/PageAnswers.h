#pragma once
// The values of an answers file put into the question pages' controls by the keyboard alone, as a user gives
// them: a text box reached by Tab, its text selected (Home, Shift-End) and typed over; a list's row chosen with
// the arrow keys; a radio button or a check box reached by Tab and pressed with Space. Each value goes to the
// control of the shown page that holds it; a value no page of its question shows is left out and named.
//
//   WorkingAdminPassword                      the administrator password page's box
//   PPPoEUsername, PPPoEPassword              the PPPoE account page's two boxes
//   SkipCredentials=yes|no                    its check box
//   OriginalSSID                              the network choice page's list (the row showing the name's end)
//   WorkingWirelessSSID, WorkingWirelessPassword
//                                             the generated network's and the failing network's boxes
//   OverwriteInstall=yes|no                   the installed tool's two radio buttons
//   RegionSelected=<code>                     the DSL region list (the row of that region)
//   IspSelected=<name>                        the DSL provider list (the row of that name)
//   DslSettingsVpi, DslSettingsVci            the DSL line's boxes
//   DslSettingsType=0..5                      the DSL type page's radio buttons (PPPoE, PPPoA, IPoA, bridged,
//                                             routed for 4 and 5)
//   DslSettingsIp, DslSettingsSubnet, DslSettingsGateway, DslSettingsDNS
//                                             the fixed addresses' four boxes each (a dotted address)

#include "guirobot/GuiRobot.h"
#include "support/SetupPageHarness.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace endtoendgui {

// A question that the first page does not answer alone: the pages after it that take the same answer (the DSL
// question's provider, line, type and address pages).
bool pageGoesOnWithAnswer(const std::string& question, const std::string& page);
// The page that asks a question the set-up's own question table does not name (the DSL question's region page
// the first time, its line page after).
bool pageAsksToo(const std::string& question, const std::string& page);

class PageAnswers {
public:
    explicit PageAnswers(testsupport::GuiRobot& robot) : robot_(robot) {}

    // Puts the answer's values that the page holds into its controls; false with the reason in problem() when a
    // control never takes its value.
    bool enter(const testsupport::PageAnswer& answer, const std::string& page);
    // The values of the answers entered so far that no page they reached held ("question name"), in the order
    // the answers came.
    std::vector<std::string> untyped() const;
    const std::string& problem() const { return problem_; }

    // A check box's "Checked" or a radio button's "Selected" made so by Tab and Space.
    bool pressToggle(const std::string& elementId, bool on, const char* property);

private:
    bool enterOnce(const testsupport::PageAnswer& answer, const std::string& page);
    bool typeText(const std::string& elementId, const std::string& text);
    bool chooseRow(const std::string& listId, const std::string& name, const std::string& value);
    bool typeAddress(const std::string& firstBox, const std::string& dotted);

    testsupport::GuiRobot& robot_;
    // Each answer met, with the names of its values that a page held.
    std::vector<std::pair<const testsupport::PageAnswer*, std::set<std::string>>> met_;
    std::string problem_;
};

} // namespace endtoendgui
