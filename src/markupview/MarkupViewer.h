#pragma once
// The markup viewer: shows one markup file in a real window until the window is closed. Without a display it
// says so and fails.

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Exit statuses besides 0 (the window was closed).
inline constexpr int kMarkupViewerUsage = 2;
inline constexpr int kMarkupViewerNoDisplay = 3;
inline constexpr int kMarkupViewerNothingToShow = 4;

// What the viewer shows for a file: the file, the folders besides its own where the files it names may be, and
// the only binding values its host has. For one of the wizard's own pages given with the build's resources folder
// (resources: "build/resources"), the build's copy of the page in the language lcid (resources/lcid/<lcid>/<the
// file's name>, its texts in place), the build's pictures (resources/pictures) and the language's direction
// ("layout_direction"); a page the build has no copy of, or any file without a resources folder, as it is.
struct MarkupPageSource {
    std::filesystem::path file;
    std::vector<std::filesystem::path> alsoFrom;
    std::map<std::string, std::string> bindings;
};
inline constexpr int kMarkupViewerDefaultLcid = 1033;
MarkupPageSource markupPageSource(const std::filesystem::path& file,
                                  const std::optional<std::filesystem::path>& resources, int lcid);

// args: the program's name, options and the markup file's path. Messages go to err.
//   markup-view [--resources DIR [--lcid N]] FILE
// With --resources, FILE is one of the wizard's own pages and DIR the build's resources folder ("build/resources"):
// the build's copy of the page in the language N (DIR/lcid/N/<FILE's name>, its texts in place; 1033 unless N is
// given) is shown, laid out in that language's direction, with the build's pictures (DIR/pictures) beside it. A page
// the build has no copy of is shown as FILE is.
int runMarkupViewer(const std::vector<std::string>& args, std::ostream& err);
