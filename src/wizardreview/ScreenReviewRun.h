#pragma once
// The screen-review program: loads each item of a review file in each of its states into the review window, in
// normal mode and pseudo-localized at 1.5x, shows it on the display (with its sheet, when the state has one) and
// saves the window as "<mode>-<item>-<state>.png" in the output folder ("normal" or "pseudo-1.5x"; characters of
// the names other than letters, digits, "-" and "." become "_"). The wizard's resources (the frame
// "TeskDialogFrame.zinq", the items' markup, "lcid/<n>" folders, pictures) come from one folder, copied into a
// private platform root as the resources of the program's bundle.

#include <ostream>
#include <string>
#include <vector>

// Exit statuses besides 0 (every screen saved).
inline constexpr int kScreenReviewUsage = 2;
inline constexpr int kScreenReviewNoDisplay = 3;
inline constexpr int kScreenReviewNothingToReview = 4;
inline constexpr int kScreenReviewScreenFailed = 5;
inline constexpr int kScreenReviewLayoutFault = 6;

// The toolkit's console lines of a run (a binding without a value, an assertion), kept in the output folder; the
// terminal gets one line of them.
inline constexpr const char* kConsoleLogName = "wizard-review.log";

// The names of the screenshots, in the order they are taken.
std::string screenReviewFileName(const std::string& mode, const std::string& item, const std::string& state);

// args: the program's name, the options, the resources folder, the review file and the output folder. Options:
// "--lcid N" shows the screens in that language (texts from its folder's "resource_strings.dyv"); "--check-layout"
// ("--check-layout=normal", "--check-layout=pseudo-1.5x": the screens of that mode only) checks each screen as it is
// saved (checkWindowLayout) and lists every fault as "layout: <mode> <item> / <state>:". The saved files are listed on
// out, problems on err. The toolkit's console lines go to kConsoleLogName in the output folder (none when there were
// none) and out gets one line of them at the end: how many, where, the first.
int runScreenReview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
