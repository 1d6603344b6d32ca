#pragma once
// kextunload and pkgutil as the simulated Mac knows them: the kernel extensions loaded and the
// package receipts are lists in the "Drivers" world-state document:
//   { LoadedExtensions = ( "com.silex.driver.sxuptp" ); PackageReceipts = ( "com.silex.silex_kext" ) }
//   kextunload -b ID     drops the extension from LoadedExtensions (exit 1 when it is not loaded);
//   pkgutil --forget ID  drops the receipt from PackageReceipts (exit 1 when there is none).
// pkgutil's other commands and kextunload without -b are refused with 64.

#include <string>
#include <vector>

namespace systool {

// The exit status; message is what the tool writes to its standard error.
int kextunload(const std::vector<std::string>& args, std::string* message);
int pkgutil(const std::vector<std::string>& args, std::string* message);

} // namespace systool
