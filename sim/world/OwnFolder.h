#pragma once
// The rule a folder keeps before a run writes into it: it is the user's and no other user may write to it, sticky or
// not (in a sticky folder another user may still plant names). A folder above it may instead be root's, and may be
// writable by others when sticky (as /tmp): they can plant nothing in what is below. sim-world's layout target and
// the screenshot walk's pictures folder hold to it here; ./run checks the same in the shell (its unfit_folder)
// before it builds anything.

#include <sys/stat.h>

#include <optional>
#include <string>

namespace sim {

enum class FolderPlace { Itself, Above };

// Why the folder (as stat found it) may not hold what `goes` says ("the simulated world goes", "the pictures go"),
// or none: "FOLDER belongs to another user; the pictures go only in a folder of your own".
std::optional<std::string> unfitFolder(const struct stat& st, const std::string& folder, FolderPlace place,
                                       const std::string& goes);

} // namespace sim
