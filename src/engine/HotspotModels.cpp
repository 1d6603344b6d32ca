/*
 * Answers questions about a router model by comparing its name with constant tables of code
 * prefixes, and turns RouterType into text and back. The model queries share one path: a null
 * check, then modelIsAnyOf over a code list, then a fixed answer when nothing matches. The folder
 * and language tables are read from the top and stop at the first matching entry, so a longer code
 * has to stand before a shorter one that begins it. Nothing here changes after start-up, so calls
 * need no order or locking.
 */
#include "engine/HotspotModels.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace {

using Codes = std::initializer_list<std::wstring_view>;

// The model name begins with the code.
bool modelIs(std::wstring_view model, std::wstring_view code) {
    // substr clamps to the name's length, so a name shorter than the code compares unequal: "Rq2"
    // against "Rq230" is false. An empty code would match every model.
    return model.substr(0, code.size()) == code;
}

bool modelIsAnyOf(std::wstring_view model, Codes codes) {
    return std::any_of(codes.begin(), codes.end(), [&](std::wstring_view code) { return modelIs(model, code); });
}

struct FolderEntry {
    // An initializer_list does not own its elements. They live as long as these namespace-scope
    // tables do; an entry filled from a temporary list would dangle.
    Codes codes;
    const wchar_t* folder;
};

// Support-page folders, in matching order.
const FolderEntry kFolders[] = {
    {{L"Rq110", L"Rq120", L"Rq230", L"Rq240"}, L"rq120.rq230.rq240"},
    {{L"Rq245"}, L"v6"},
    {{L"Rq260"}, L"rq260"},
    {{L"Rq420", L"Tw272"}, L"rq420.tw272"},
    {{L"Rq330"}, L"rq330"},
    {{L"Tw171"}, L"tw171"},
    {{L"Pz31", L"Pz41"}, L"pz31.pz41"},
    {{L"Rq880", L"Tw373"}, L"v2"},
    {{L"Hjb77QK"}, L"hjb77qk"},
    {{L"Rq990"}, L"rq990"},
};
constexpr const wchar_t* kDefaultFolder = L"v1";

const Codes kInlineSwitchModels = {L"Rq310", L"Hjb77QK"};
const Codes kRockerSwitchModels = {L"Rq110", L"Rq120", L"Rq230", L"Rq240", L"Rq260", L"Rq330", L"Tw171", L"Rq410",
                                   L"Rq420", L"Tw272", L"Rq880", L"Tw373", L"Rq990", L"Pz31",  L"Pz41"};
const Codes kExternalAntennaModels = {L"Rq260", L"Hjb77QK", L"Rq990"};
const Codes kDSLModels = {L"Pz31", L"Pz41"};
const Codes kListedModels = {L"Vd51", L"Vd52", L"Vd50"};

// Which LCIDs a model's user interface offers: only those listed, or all but those listed.
struct LanguageEntry {
    Codes codes;
    bool onlyListed;
    std::initializer_list<int> lcids;
};

const LanguageEntry kLanguages[] = {
    {{L"Vd51", L"Vd52"}, true, {1033}},
    {{L"Rq245"}, true, {3084, 1033}},
    {{L"Rq320K"}, true, {1033}},
    {{L"Rq420", L"Tw272", L"Rq880", L"Tw373", L"Pz31", L"Pz41"}, false, {11274, 1046}},
};

// Indexed by the numeric value of RouterType, so the order here must follow the enum.
constexpr const wchar_t* kRouterTypeNames[] = {L"Router", L"DSLRouterRJ11", L"DSLRouterRJ45", L"UnknownRouter"};

} // namespace

bool IsDSLModel(const wchar_t* model) {
    // The null test comes first because building a wstring_view from a null pointer is undefined.
    return model && modelIsAnyOf(model, kDSLModels);
}

bool IsListedModel(const wchar_t* model) {
    return model && modelIsAnyOf(model, kListedModels);
}

void GetHotspotIDRevision(const wchar_t* model, std::wstring* folder) {
    if (!model || !folder)
        return;
    for (const auto& entry : kFolders) {
        if (modelIsAnyOf(model, entry.codes)) {
            *folder = entry.folder;
            return;
        }
    }
    *folder = kDefaultFolder;
}

void GetPowerSwitchType(const wchar_t* model, std::wstring* type) {
    if (!model || !type)
        return;
    if (modelIsAnyOf(model, kInlineSwitchModels))
        *type = L"Inline";
    else if (modelIsAnyOf(model, kRockerSwitchModels))
        *type = L"Rocker";
    else
        *type = L"None";
}

bool HasExternalAntennas(const wchar_t* model) {
    return model && modelIsAnyOf(model, kExternalAntennaModels);
}

bool IsLanguageSupportedByModel(const wchar_t* model, int lcid) {
    // A null model counts as unrestricted, whereas the other yes-or-no queries answer false for
    // null.
    if (!model)
        return true;
    for (const auto& entry : kLanguages) {
        if (modelIsAnyOf(model, entry.codes)) {
            const bool listed = std::find(entry.lcids.begin(), entry.lcids.end(), lcid) != entry.lcids.end();
            // Equality serves both kinds of list. Rq245 with 1033 is listed and onlyListed, so
            // true; Rq420 with 1046 is listed but not onlyListed, so false; Rq420 with 1033 gives
            // false == false, so true.
            return listed == entry.onlyListed;
        }
    }
    return true;
}

std::wstring GetRouterTypeName(RouterType type) {
    const auto index = static_cast<std::int32_t>(type);
    // Negative values too fall outside the table.
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kRouterTypeNames)))
        return std::wstring();
    return kRouterTypeNames[index];
}

RouterType ParseRouterTypeName(const wchar_t* name) {
    if (!name)
        return RouterType::UnknownRouter;
    const std::wstring_view text(name);
    // UnknownRouter is left out because its own name reaches the same answer through the final
    // return.
    for (RouterType type : {RouterType::Router, RouterType::DSLRouterRJ11, RouterType::DSLRouterRJ45})
        if (text == kRouterTypeNames[static_cast<std::int32_t>(type)])
            return type;
    return RouterType::UnknownRouter;
}
