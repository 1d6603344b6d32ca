#pragma once
// The Updater's command line and the simulated Mac it works in, looked at before anything of it is used:
// "--help" (or "-h") prints the usage and nothing else; the platform root named by RS_PLATFORM_ROOT is taken
// as it is (the set-up application hands over its own), but the one the Updater picks by itself without it
// (mac::PlatformRoot's default, below the user's data folder) must be the user's alone, as ./run's world is:
// owned by the user and written by no one else (unless sticky), the folders above it the user's or the
// system's and as closed; the folders missing are made for the user alone (0700). Anything else is refused
// with the reason, status 2.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kUpdaterUsage =
    "usage: Updater [--help]\n"
    "Installs the update whose application it is (RS_MAIN_BUNDLE, a path on the simulated Mac) as the product,\n"
    "launches the installed management tool and ends: status 0, or 1 when the update was not installed. On the\n"
    "display DISPLAY names it shows its wizard; without one it installs only an agreement accepted before.\n"
    "The simulated Mac is the folder RS_PLATFORM_ROOT names; without it, $XDG_DATA_HOME/router-setup/root\n"
    "(~/.local/share/router-setup/root), which must be yours alone (status 2 otherwise).";
inline constexpr int kUpdaterRefusedExitStatus = 2;

// Whether the arguments (the program's name first) ask for the usage.
bool UpdaterHelpAsked(const std::vector<std::string>& arguments);

// Why the folder may not be the simulated Mac the Updater picked by itself; none when it is the user's alone. The
// folders missing are made (0700) and looked at once made.
std::optional<std::string> UpdaterRootRefusal(const std::filesystem::path& root);
