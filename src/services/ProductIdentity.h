#pragma once
// The product's identity as text: which router models form the mainstream family (they get the
// "mainstream" flavour of the pages and of the router set-up), the set-up key's model, the model
// bindings of a page, the product's display name, the guest network name, the general pasteboard and
// the launch mode.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The model name is one of the mainstream family's ("Vd51", "Vd52"), compared exactly.
bool IsMainstreamModel(std::string_view modelName);

// Which application this process is: the shared code reads the set-up key's settings in the set-up
// application and the installed product's in the updater, and names the product after the model, or
// generically. Set once at the start of the program, before any other thread exists.
enum class ApplicationBuild { Setup, Updater };
void SetApplicationBuild(ApplicationBuild build);
ApplicationBuild CurrentApplicationBuild();

// The model name of the set-up key's settings (the installed product's in the updater); empty when
// there is none.
std::string GetSiblingModelName();
// The model name of the installed product's settings; empty when there is none.
std::string GetInstalledToolModelName();
bool IsSiblingModelMainstream();
bool StringsAreEqual(std::string_view a, std::string_view b);

// What the router utilities' model tables say of a model, for the model bindings.
struct RouterModelTables {
    std::function<std::string(const std::string& model)> hotspotIDRevision;
    std::function<std::string(const std::string& model)> powerSwitchType;
    std::function<bool(const std::string& model)> hasExternalAntennas;
};

// Sets the bindings "ModelName", "IsMainstream", "HotspotIDRevision", "PowerSwitchType" and
// "HasExternalAntennas" ("true"/"false" for the tests) through the setter.
void SetModelBindingValues(const std::function<void(const std::string& value, const std::string& binding)>& setter,
                           const std::string& modelName, const RouterModelTables& tables);

// The same on a page that answers setValueForBinding(value, name); on any other page, or none,
// nothing happens.
template <typename Page>
void SetModelBindings(Page* page, const std::string& modelName, const RouterModelTables& tables) {
    if constexpr (requires(Page & p, const std::string& text) { p.setValueForBinding(text, text); }) {
        if (page)
            SetModelBindingValues([page](const std::string& value,
                                         const std::string& binding) { page->setValueForBinding(value, binding); },
                                  modelName, tables);
    }
}

// The product's display name from the English (1033) or the user's-language string file: string
// 10007 for the kinds 1 and 2; otherwise string 10008 filled with the model label (the set-up key's
// model, or the family's label strings 10075/10076 for the mainstream models). The bundle's
// CFBundleName when the file or a string is missing.
std::string GetProductDisplayNameEnglish(unsigned kind);
std::string GetProductDisplayNameLocalized(unsigned kind);
// Kind 0 (the model's name) in the set-up application, kind 2 (the generic name) in the updater.
std::string GetProductDisplayName(bool inUsersLanguage);
// Tests: forget the string files loaded so far.
void ResetProductDisplayNameFiles();

// The network name cut from its end so that it and the suffix are at most 32 UTF-16 units, then the
// suffix (a suffix of 32 units or more alone). A character is never split.
std::string MakeGuestSSID(const std::string& networkName, const std::string& suffix);

// Puts the text on the general pasteboard as plain text, the application its owner.
void CopyStringToPasteboard(const std::string& text);

// The user default "mode" is exactly "update".
bool IsUpdateMode();
