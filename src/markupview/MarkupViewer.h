#pragma once
// The markup viewer: shows one markup file in a real window until the window is closed. Without a display it
// says so and fails.

#include <ostream>
#include <string>
#include <vector>

// Exit statuses besides 0 (the window was closed).
inline constexpr int kMarkupViewerUsage = 2;
inline constexpr int kMarkupViewerNoDisplay = 3;
inline constexpr int kMarkupViewerNothingToShow = 4;

// args: the program's name and the markup file's path. Messages go to err.
int runMarkupViewer(const std::vector<std::string>& args, std::ostream& err);
