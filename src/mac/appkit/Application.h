#pragma once
// The application object's few services the window hosts use (NSApplication stand-in): bringing the
// process to the front, which the journal records so that tests see when a program asked for it.

namespace mac {

inline constexpr const char* kApplicationActivateJournalKind = "ApplicationActivate";

class Application {
public:
    // activateIgnoringOtherApps:. Journalled with "IgnoringOtherApps".
    static void activateIgnoringOtherApps(bool flag);
    // Whether the process was brought to the front since it started (or since resetForTests).
    static bool isActive();
    static void resetForTests();
};

} // namespace mac
