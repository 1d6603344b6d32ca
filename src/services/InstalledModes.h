#pragma once
// The modes of what an install puts in place, set through the privileged helper, so that nothing installed
// is writable by anyone but its owner: folders and programs 755, other files 644, settings files (they hold
// passwords) 600. Modes are permission digits written as a decimal number, as the helper takes them.

#include <string>

inline constexpr int kInstalledFolderMode = 755;
inline constexpr int kInstalledProgramMode = 755;
inline constexpr int kInstalledFileMode = 644;
inline constexpr int kInstalledSettingsFileMode = 600;
// A folder's own mode while the modes of what is in it are set: nobody else reaches inside.
inline constexpr int kClosedFolderMode = 700;

// Gives an installed item its modes through the helper: a file gets fileMode; a folder is closed first, then
// every folder in it gets folderMode and every file fileMode (links are left as they are, never followed),
// and the folder itself folderMode last. Nothing is done for a missing item; the helper's answers are not
// looked at (closed modes do not stop an install).
void SetInstalledModes(const std::string& path, int folderMode, int fileMode);
