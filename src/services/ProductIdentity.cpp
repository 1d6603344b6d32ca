/*
 * Answers who the product is from three sources: the build set at start-up, the model name in the
 * settings and the bundle's string files. The build chooses which settings give the model and
 * which kind of display name is asked for. Display names come from two string files, loaded on
 * first use and shared under one lock, with the bundle's own name as the fallback. The guest
 * network name, the page bindings and the pasteboard call are small helpers that keep no state
 * here.
 */
#include "services/ProductIdentity.h"

#include "mac/Bundle.h"
#include "mac/Format.h"
#include "mac/Pasteboard.h"
#include "mac/PlatformRoot.h"
#include "mac/UserDefaults.h"
#include "platform/lcid/TeskLCID.h"
#include "platform/setup/HSSettings.h"
#include "platform/xml/DyvFile.h"
#include "text/Utf8.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

constexpr std::array<std::string_view, 2> kMainstreamModels = {"Vd51", "Vd52"};

constexpr const char* kStringFileName = "resource_strings.dyv";
constexpr TeskLCID::Lcid kEnglishLcid = 1033;
constexpr unsigned kProductNameString = 10007;
constexpr unsigned kProductNameFormatString = 10008;
constexpr unsigned kMainstreamLabelString = 10075;
constexpr unsigned kVd52LabelString = 10076;
constexpr std::size_t kSSIDMaxUnits = 32;

// Counts as the set-up application until SetApplicationBuild is called.
std::atomic<ApplicationBuild> gApplicationBuild{ApplicationBuild::Setup};
constexpr unsigned kModelProductKind = 0;
constexpr unsigned kGenericProductKind = 2;

// Missing settings and settings without a model name both give the empty string, which callers
// treat as no model.
std::string modelNameOf(const std::shared_ptr<HSSettings>& settings) {
    if (!settings || !settings->modelName())
        return {};
    return *settings->modelName();
}

std::mutex gStringFilesLock;
std::shared_ptr<DyvFile> gEnglishStrings;
std::shared_ptr<DyvFile> gLocalizedStrings;

// The variant's string file, loaded once it can be; a failed load is tried again next time.
std::shared_ptr<DyvFile> stringFile(std::shared_ptr<DyvFile>& slot, TeskLCID::Lcid lcid) {
    // The lock covers both the test and the load, so two threads cannot load the same slot at
    // once.
    std::lock_guard<std::mutex> hold(gStringFilesLock);
    if (!slot) {
        // The language counts only while the slot is empty. Once a file is loaded, a later change
        // of the user's language has no effect until ResetProductDisplayNameFiles.
        const std::string folder =
            mac::appendPathComponent(mac::Bundle::main()->resourcePath(), TeskLCID::resourcePathForLcid(lcid));
        slot = DyvFile::initWithPath(mac::appendPathComponent(folder, kStringFileName));
    }
    // The caller gets its own shared reference, so a reset meanwhile does not take the file away
    // from it.
    return slot;
}

// Kinds other than 1 and 2 take the format path. There "Vd52" is replaced by string 10076 and
// "Vd51" by string 10075, while the name of a model outside the family goes into the format
// unchanged.
std::optional<std::string> nameFromStrings(const DyvFile& strings, unsigned kind) {
    if (kind == 1 || kind == 2)
        return strings.localizedStringForID(kProductNameString);
    const auto format = strings.localizedStringForID(kProductNameFormatString);
    if (!format)
        return std::nullopt;
    std::optional<std::string> label = GetSiblingModelName();
    if (IsMainstreamModel(*label))
        label = strings.localizedStringForID(*label == "Vd52" ? kVd52LabelString : kMainstreamLabelString);
    // Empty only when the family's label string is missing from the file.
    if (!label)
        return std::nullopt;
    try {
        return mac::format(*format, *label);
    } catch (const mac::FormatError&) {
        // A format that does not take one text: no name from it.
        return std::nullopt;
    }
}

std::string displayName(const std::shared_ptr<DyvFile>& strings, unsigned kind) {
    std::optional<std::string> name;
    if (strings)
        name = nameFromStrings(*strings, kind);
    // Reached when the file did not load as well as when it gave no name.
    if (!name)
        name = mac::Bundle::main()->objectForInfoDictionaryKey("CFBundleName").asString();
    return *name;
}

// The UTF-16 length of one character.
std::size_t utf16Units(wchar_t c) {
    // Characters above 0xFFFF take a surrogate pair in UTF-16: U+1F600 counts 2, "a" counts 1.
    return static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
}

} // namespace

// Case and length matter: "vd51" and "Vd5" are not in the family, nor is the empty name.
bool IsMainstreamModel(std::string_view modelName) {
    for (std::string_view model : kMainstreamModels)
        if (model == modelName)
            return true;
    return false;
}

void SetApplicationBuild(ApplicationBuild build) {
    gApplicationBuild = build;
}

ApplicationBuild CurrentApplicationBuild() {
    return gApplicationBuild;
}

std::string GetSiblingModelName() {
    if (CurrentApplicationBuild() == ApplicationBuild::Updater)
        return GetInstalledToolModelName();
    return modelNameOf(HSSettings::siblingSettings());
}

std::string GetInstalledToolModelName() {
    return modelNameOf(HSSettings::installedToolSettings());
}

bool IsSiblingModelMainstream() {
    return IsMainstreamModel(GetSiblingModelName());
}

bool StringsAreEqual(std::string_view a, std::string_view b) {
    return a == b;
}

// All three table functions are called, so each must be set; an empty std::function would throw
// after the earlier bindings have already been made.
void SetModelBindingValues(const std::function<void(const std::string& value, const std::string& binding)>& setter,
                           const std::string& modelName, const RouterModelTables& tables) {
    auto truth = [](bool value) { return std::string(value ? "true" : "false"); };
    setter(modelName, "ModelName");
    setter(truth(IsMainstreamModel(modelName)), "IsMainstream");
    setter(tables.hotspotIDRevision(modelName), "HotspotIDRevision");
    setter(tables.powerSwitchType(modelName), "PowerSwitchType");
    setter(truth(tables.hasExternalAntennas(modelName)), "HasExternalAntennas");
}

std::string GetProductDisplayNameEnglish(unsigned kind) {
    return displayName(stringFile(gEnglishStrings, kEnglishLcid), kind);
}

std::string GetProductDisplayNameLocalized(unsigned kind) {
    return displayName(stringFile(gLocalizedStrings, TeskLCID::userLcid()), kind);
}

std::string GetProductDisplayName(bool inUsersLanguage) {
    const unsigned kind =
        CurrentApplicationBuild() == ApplicationBuild::Updater ? kGenericProductKind : kModelProductKind;
    return inUsersLanguage ? GetProductDisplayNameLocalized(kind) : GetProductDisplayNameEnglish(kind);
}

// Empties both slots under the lock, so the next request for a name loads its file anew.
void ResetProductDisplayNameFiles() {
    std::lock_guard<std::mutex> hold(gStringFilesLock);
    gEnglishStrings.reset();
    gLocalizedStrings.reset();
}

std::string MakeGuestSSID(const std::string& networkName, const std::string& suffix) {
    const std::wstring name = text::utf8ToWide(networkName);
    std::size_t suffixUnits = 0;
    for (wchar_t c : text::utf8ToWide(suffix))
        suffixUnits += utf16Units(c);
    // The test comes first because the subtraction is unsigned and would wrap for a suffix longer
    // than 32 units.
    const std::size_t room = suffixUnits >= kSSIDMaxUnits ? 0 : kSSIDMaxUnits - suffixUnits;
    std::size_t kept = 0, units = 0;
    // kept counts characters and units their UTF-16 length. With a suffix of 6 units the room is
    // 26, so a name of 30 plain letters keeps 26. If one unit is left and the next character needs
    // two, the cut falls before that character.
    while (kept < name.size() && units + utf16Units(name[kept]) <= room)
        units += utf16Units(name[kept++]);
    return text::wideToUtf8(std::wstring_view(name).substr(0, kept)) + suffix;
}

void CopyStringToPasteboard(const std::string& text) {
    auto& pasteboard = mac::Pasteboard::general();
    // The type is declared before the text is set for it, the order that macOS pasteboards expect.
    pasteboard.declareTypes({mac::kPasteboardTypeString}, mac::Bundle::main()->bundleIdentifier());
    pasteboard.setString(text, mac::kPasteboardTypeString);
}

bool IsUpdateMode() {
    const mac::Value mode = mac::UserDefaults::standard().objectForKey("mode");
    // The type is tested first, so a missing or non-string default simply means no update mode.
    return mode.isString() && mode.asString() == "update";
}
