#pragma once
// The licence agreement window's services: whether the agreement the user accepted last is the one the
// bundle carries, storing the bundle's agreement once accepted, and the model's additional licence
// notice beside the running bundle.

#include <string>

// The Info.plist key of the bundle's agreement hash, compared as text.
inline constexpr const char* kEulaHashInfoKey = "HSEulaHash";

// True when the main bundle's Info.plist holds "HSEulaHash" and it equals the stored last licence hash.
// A bundle without the key, or no stored hash (the first start), shows the agreement again.
bool IsEulaHashCurrent();

// Stores the main bundle's "HSEulaHash" as the last licence hash; nothing when the bundle has none.
void StoreEulaHash();

// Opens "<model>.license.notice.pdf" (the set-up key's model name in lower case) from "Legal", else
// "Documentation", in the folder that holds the running bundle, with the workspace's default
// application; without such a PDF the ".html" notice the same way as a file URL; without either nothing.
void LaunchAdditionalLicense();
// Whether LaunchAdditionalLicense has a notice to open (a licence window offers the notice only then).
bool AdditionalLicenseExists();
// The same for the given model (the updater's is the installed product's).
void LaunchAdditionalLicenseForModel(const std::string& modelName);
