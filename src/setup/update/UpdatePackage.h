#pragma once
// Putting a downloaded update package in place: it is unpacked by the user's unzip into an empty
// folder of its own beside the Update folder (0700, so nobody else reaches what is unpacked), and
// takes the Update folder's place only once it is complete, holds no link that leads out of it, and
// its application ("Rurarud.app", else "Setup.app") carries a valid code signature of the running
// application's signing identity. Then every item in it (links are never followed) and the folder
// itself get the mode 0755, so that only the user can write there, before it is put in place. A
// package that fails leaves the Update folder as it was.
#include <functional>
#include <string>

// The folder the package is unpacked into before it takes the Update folder's place.
std::string GetUnpackingFolderPath();

enum class UpdatePackageResult {
    Installed,
    UnpackFailed,  // unzip could not be started, or refused or could not unpack an entry
    EscapingLink,  // a link in the package leads out of it
    NoApplication, // neither "Rurarud.app" nor "Setup.app" was unpacked
    SignatureFailed,
    Stopped,     // the stop question said stop; unzip was ended
    PlaceFailed, // the unpacked folder's modes could not be set, or it could not take the Update folder's place
};

// Unpacks and checks the package (Mac path); the stop question is asked every 0.1 s while unzip runs.
// Every failure but NoApplication and Stopped is logged at Error.
UpdatePackageResult InstallUpdatePackage(const std::string& packagePath,
                                         const std::function<bool()>& stopQuestion = {});
