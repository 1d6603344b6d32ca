/*
 * Enters a scripted answer into the wizard page on screen through the keyboard, as a user would.
 * For each value of the answer, the control table says which element of the current page takes it
 * and in what manner, and a matching helper focuses that element and presses the keys. Failures
 * travel up as false with the reason in problem_, to which the value and page are added on the
 * way. What has been entered is remembered per answer across pages, so the list of values left
 * over means something only once the last page is done.
 */
#include "setup/endtoendgui/PageAnswers.h"

#include "mac/Value.h"
#include "setup/worker/DslRegionLists.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/WorkerNotifications.h"
#include "zinq/element/ZinqElement.h"

#include <X11/keysym.h>

#include <algorithm>

namespace endtoendgui {

namespace {

enum class Holds {
    Text,    // a text box
    Row,     // a list's row
    Toggle,  // a check box: "yes" checks it
    Choice,  // radio buttons: the value names the button (choices below)
    Address, // four boxes of a dotted address, the first named
};

struct Choice {
    const char* value;
    const char* elementId;
};

// One row ties a value's name to the control that takes it on one page. A Choice row leaves
// elementId empty and names its buttons in choices; the other kinds use elementId and leave
// choices empty.
struct PageControl {
    const char* page; // state identifier without its suffix
    const char* name; // the answer value's name
    Holds holds;
    const char* elementId;
    std::vector<Choice> choices = {};
};

// The same name may stand on several pages, as the wireless name and password do, so a row is
// found by page and name together. A value with no row here is never typed and shows up only in
// untyped().
const std::vector<PageControl>& Controls() {
    static const std::vector<PageControl> controls = {
        {"WrongAdminPasswordPage", WorkerKey::kWorkingAdminPassword, Holds::Text, "WrongAdminPasswordEdit"},
        {"PPPOECrendentialsPage", WorkerKey::kPPPoEUsername, Holds::Text, "PPPOEUsername"},
        {"PPPOECrendentialsPage", WorkerKey::kPPPoEPassword, Holds::Text, "PPPOEPassword"},
        {"PPPOECrendentialsPage", WorkerKey::kSkipCredentials, Holds::Toggle, "SkipPPPOECredentialsCheckbox"},
        {"MultipleHotspotSSIDsFoundPage", WorkerKey::kOriginalSSID, Holds::Row, "AvailableHotspots"},
        {"EditGeneratedSettingsPage", WorkerKey::kWorkingWirelessSSID, Holds::Text, "WirelessSSIDEdit"},
        {"EditGeneratedSettingsPage", WorkerKey::kWorkingWirelessPassword, Holds::Text, "WirelessPasswordEdit"},
        {"WrongSSIDOrPasswordPage", WorkerKey::kWorkingWirelessSSID, Holds::Text, "WrongWirelessSSIDEdit"},
        {"WrongSSIDOrPasswordPage", WorkerKey::kWorkingWirelessPassword, Holds::Text, "WrongWirelessPasswordEdit"},
        {"ChangeInstalledToolAssociationPage",
         WorkerKey::kOverwriteInstall,
         Holds::Choice,
         "",
         {{"yes", "ChangeInstalledToolAssociation"}, {"no", "KeepInstalledToolAssociation"}}},
        {"DSLRegionPage", WorkerKey::kRegionSelected, Holds::Row, "DslRegionsListBox"},
        {"DSLISPListPage", WorkerKey::kIspSelected, Holds::Row, "DslIspsListBox"},
        {"DSLSettingsPage", WorkerKey::kDslSettingsVpi, Holds::Text, "DSLSettingsVPIEditBox"},
        {"DSLSettingsPage", WorkerKey::kDslSettingsVci, Holds::Text, "DSLSettingsVCIEditBox"},
        {"DSLTypePage",
         WorkerKey::kDslSettingsType,
         Holds::Choice,
         "",
         {{"0", "DSLTypePPPoERadioButton"},
          {"1", "DSLTypePPPoARadioButton"},
          {"2", "DSLTypeIPoARadioButton"},
          {"3", "DSLType1483BridgedDynamicRadioButton"},
          {"4", "DSLType1483RoutedRadioButton"},
          {"5", "DSLType1483RoutedRadioButton"}}},
        {"DSLStaticSettingsPage", WorkerKey::kDslSettingsIp, Holds::Address, "DSLStaticSettingsIPByte"},
        {"DSLStaticSettingsPage", WorkerKey::kDslSettingsSubnet, Holds::Address, "DSLStaticSettingsSubnetByte"},
        {"DSLStaticSettingsPage", WorkerKey::kDslSettingsGateway, Holds::Address, "DSLStaticSettingsGatewayByte"},
        {"DSLStaticSettingsPage", WorkerKey::kDslSettingsDNS, Holds::Address, "DSLStaticSettingsDNSByte"},
    };
    return controls;
}

// Whether a list row shows the value: a network by the last characters of its name the row shows, a region by
// its code, a provider by its name.
bool RowShows(ZinqElement& row, const std::string& name, const std::string& value) {
    const std::string text = row.stringPropertyWithName("Text");
    if (name == WorkerKey::kOriginalSSID) {
        // The min keeps the subtraction from wrapping on names shorter than five characters, which
        // are then compared whole. For "MyHotel123" the end is "el123", and a row reading
        // "...el123" matches. An empty value matches every row.
        const std::string end = value.substr(value.size() - std::min<std::size_t>(value.size(), 5));
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
    if (name == WorkerKey::kRegionSelected) {
        // The cast is not checked at run time, so rows of the region list must store a mac::Value.
        // A row that stores nothing simply does not match.
        const auto region = std::static_pointer_cast<const mac::Value>(row.storedObject());
        return region && (*region)[kDslRegionCodeKey].asString() == value;
    }
    return text == value;
}

} // namespace

// The region page is not among these, while DSLSettingsPage is both here and in pageAsksToo, so
// the two tests do not exclude each other.
bool pageGoesOnWithAnswer(const std::string& question, const std::string& page) {
    return question == kHSCNeedDSLSettings && (page == "DSLISPListPage" || page == "DSLSettingsPage" ||
                                               page == "DSLTypePage" || page == "DSLStaticSettingsPage");
}

bool pageAsksToo(const std::string& question, const std::string& page) {
    return question == kHSCNeedDSLSettings && (page == "DSLRegionPage" || page == "DSLSettingsPage");
}

// A failure inside enterOnce ends the attempts at once; only boxes that lost their text lead to
// another round. Rows, toggles and choices are not read back here, and going over them again is
// harmless because their helpers press nothing when the wanted state is already there.
bool PageAnswers::enter(const testsupport::PageAnswer& answer, const std::string& page) {
    // A page asked again is refilled and refocused when the worker's question reaches it, which under load can
    // come while the values are typed: the boxes are looked at once all is entered, and entered again if one
    // does not hold its value.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!enterOnce(answer, page))
            return false;
        bool allHold = true;
        for (const auto& [name, value] : answer.written)
            for (const PageControl& control : Controls())
                if (page == control.page && name == control.name && control.holds == Holds::Text) {
                    // The box is looked up afresh, and one that is no longer found counts as not
                    // holding its value.
                    const auto box = robot_.find(control.elementId);
                    allHold = allHold && box && box->stringPropertyWithName("Text") == value;
                }
        if (allHold)
            return true;
    }
    problem_ = "the page's boxes do not keep the values typed";
    return false;
}

// Enters the values that have a control on this page, in the order of answer.written, and stops at
// the first failure. Values without one are passed over without error, since a later page may take
// them.
bool PageAnswers::enterOnce(const testsupport::PageAnswer& answer, const std::string& page) {
    problem_.clear();
    // Answers are told apart by address, not by content, and untyped() reads them through that
    // pointer. The caller must keep each answer alive and in place as long as this object is asked
    // about it.
    auto met = std::find_if(met_.begin(), met_.end(), [&](const auto& one) { return one.first == &answer; });
    if (met == met_.end())
        met = met_.insert(met_.end(), {&answer, {}});
    for (const auto& [name, value] : answer.written) {
        for (const PageControl& control : Controls()) {
            if (page != control.page || name != control.name)
                continue;
            bool entered = false;
            switch (control.holds) {
            case Holds::Text:
                entered = typeText(control.elementId, value);
                break;
            case Holds::Row:
                entered = chooseRow(control.elementId, name, value);
                break;
            case Holds::Toggle:
                // Anything other than "yes" clears the box.
                entered = pressToggle(control.elementId, value == "yes", "Checked");
                break;
            case Holds::Choice: {
                const auto choice = std::find_if(control.choices.begin(), control.choices.end(),
                                                 [&](const Choice& c) { return value == c.value; });
                // A value outside the table fails here, before any key is pressed for it.
                // Different values may name the same button, as "4" and "5" do on DSLTypePage.
                if (choice == control.choices.end()) {
                    problem_ = name + "=" + value + " is none of the page's choices";
                    return false;
                }
                entered = pressToggle(choice->elementId, true, "Selected");
                break;
            }
            case Holds::Address:
                entered = typeAddress(control.elementId, value);
                break;
            }
            if (!entered) {
                // The helper's reason is kept at the end, giving for instance "name=value on
                // DSLISPListPage: no list".
                problem_ = name + "=" + value + " on " + page + ": " + problem_;
                return false;
            }
            // Recorded only after success, so a value that failed still counts as untyped.
            met->second.insert(name);
        }
    }
    return true;
}

// Covers only answers that enter() has been given at least once; an answer whose page never came
// is not reported here.
std::vector<std::string> PageAnswers::untyped() const {
    std::vector<std::string> out;
    for (const auto& [answer, placed] : met_)
        for (const auto& [name, value] : answer->written)
            if (!placed.count(name))
                out.push_back(answer->question + " " + name);
    return out;
}

// Replaces whatever the box holds with the text and waits until the box shows it, in up to three
// tries. Failing to reach the box by Tab is final and is not tried again.
bool PageAnswers::typeText(const std::string& elementId, const std::string& text) {
    // Finds the box anew at each look instead of keeping a pointer from before the typing.
    const auto holds = [&] {
        const auto box = robot_.find(elementId);
        return box && box->stringPropertyWithName("Text") == text;
    };
    // A page asked again refills its boxes when the worker's question reaches it, which under load can come just
    // after the text was typed: as a user would, the robot looks at the box and types the text again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!robot_.focusByTab(elementId)) {
            problem_ = robot_.lastProblem();
            return false;
        }
        // The box's text selected whole, then typed over.
        robot_.key(XK_Home);
        robot_.key(XK_End, true);
        // Typing nothing would leave the selected old text standing, so an empty value is entered
        // by deleting the selection.
        if (text.empty())
            robot_.key(XK_BackSpace);
        else
            robot_.type(text);
        if (robot_.waitFor(holds, 10000))
            return true;
    }
    const auto box = robot_.find(elementId);
    problem_ = "the box holds \"" + (box ? box->stringPropertyWithName("Text") : std::string()) + "\"";
    return false;
}

// Selects the first row that RowShows accepts, moving by arrow keys from wherever the selection
// stands. The rows are read once at the start, so the target index holds only while the list keeps
// its contents.
bool PageAnswers::chooseRow(const std::string& listId, const std::string& name, const std::string& value) {
    const auto list = robot_.find(listId);
    if (!list) {
        problem_ = "no list";
        return false;
    }
    int target = -1;
    const auto rows = list->children();
    for (std::size_t i = 0; i < rows.size() && target < 0; ++i)
        if (RowShows(*rows[i], name, value))
            target = static_cast<int>(i);
    if (target < 0) {
        problem_ = "no row shows it among " + std::to_string(rows.size());
        return false;
    }
    if (!robot_.focusByTab(listId)) {
        problem_ = robot_.lastProblem();
        return false;
    }
    // The arrow keys move the selection a row at a time (from none, Down takes the first).
    for (std::size_t step = 0; step <= rows.size() + 1; ++step) {
        // The selection is read again on each pass instead of being counted. With three rows, none
        // selected and the last wanted, three Downs are needed and the fourth pass sees the
        // target; the limit of five passes leaves one to spare.
        const int selected = list->intValueForProperty("SelectedIndex");
        if (selected == target)
            return true;
        robot_.key(selected >= 0 && selected > target ? XK_Up : XK_Down);
        // Waiting for the selection to move keeps the next pass from reading the old index and
        // pressing once too often. The result is not tested: a press that moved nothing just uses
        // up a pass.
        robot_.waitFor([&] { return list->intValueForProperty("SelectedIndex") != selected; }, 10000);
    }
    problem_ = "the selection stays at row " + std::to_string(list->intValueForProperty("SelectedIndex"));
    return false;
}

// Serves check boxes and radio buttons alike; property names the state to read, "Checked" for the
// one and "Selected" for the other.
bool PageAnswers::pressToggle(const std::string& elementId, bool on, const char* property) {
    const auto element = robot_.find(elementId);
    if (!element) {
        problem_ = "no " + elementId;
        return false;
    }
    // Space flips a check box, so pressing it on one already in the wanted state would undo it.
    if (element->boolValueForProperty(property) == on)
        return true;
    if (!robot_.focusByTab(elementId)) {
        problem_ = robot_.lastProblem();
        return false;
    }
    robot_.key(XK_space);
    if (!robot_.waitFor([&] { return element->boolValueForProperty(property) == on; }, 10000)) {
        problem_ = elementId + " did not change";
        return false;
    }
    return true;
}

bool PageAnswers::typeAddress(const std::string& firstBox, const std::string& dotted) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = dotted.find('.', start)) != std::string::npos; start = dot + 1)
        parts.push_back(dotted.substr(start, dot - start));
    // The loop stops at the last dot, so the part after it is added here. Empty parts are kept:
    // "10..0.1" still counts four and empties the second box.
    parts.push_back(dotted.substr(start));
    if (parts.size() != 4) {
        problem_ = "not a dotted address";
        return false;
    }
    // Only the number of parts has been checked, not their digits or range. A failure leaves the
    // earlier boxes filled, with problem_ as typeText set it.
    for (std::size_t i = 0; i < 4; ++i)
        if (!typeText(firstBox + std::to_string(i + 1), parts[i]))
            return false;
    return true;
}

} // namespace endtoendgui
