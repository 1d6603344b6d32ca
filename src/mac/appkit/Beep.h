#pragma once
// NSBeep: the system's alert sound. Headless there is no sound; every beep is journalled ("Beep"), so tests and
// the demo can tell that one was asked for.

namespace mac {

inline constexpr const char* kBeepJournalKind = "Beep";

void beep();

} // namespace mac
