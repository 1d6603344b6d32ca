/*
 * Prepares the list of DSL regions to choose from and finds the providers of the chosen one.
 * initListOfRegions loads the provider database, translates the region codes into names and stores
 * the sorted entries under kDslSettings. getIspsFromSelectedRegion takes the entry under
 * kRegionSelected and looks its code up in the same database, so the database has to be loaded
 * before.
 */
#include "setup/worker/DslRegionLists.h"

#include "engine/DslIspDatabase.h"
#include "engine/VazavevAduroroShared.h"
#include "services/ResourceLoader.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerRouterAccess.h"
#include "text/Utf8.h"

#include <algorithm>
#include <memory>

const std::map<std::string, int>& buildRegionsDictionary() {
    // Built once, at the first call; the returned reference stays valid until the program ends.
    static const std::map<std::string, int> table{
#define DSL_REGION(code, stringId) {code, stringId},
#include "setup/worker/DslRegionCodes.def"
#undef DSL_REGION
    };
    return table;
}

std::vector<std::string> populateRegionsName(VazavevAduroroThreadObject& worker) {
    VazavevAduroroShared* shared = worker.shared();
    std::vector<std::string> codes;
    // A load that ends because the run is being cancelled offers nothing.
    if (!shared || LoadIspDatabase(shared) != 0)
        return codes;
    for (const DslIspRegion& region : shared->regions)
        codes.push_back(text::wideToUtf8(region.code));
    return codes;
}

bool translateDSLRegion(ResourceLoader* loader, const std::string& code, std::string* name,
                        const std::map<std::string, int>& dictionary) {
    if (!loader || !name)
        return false;
    const auto it = dictionary.find(code);
    // A code missing from the table is looked up as string 0, and without a text for it the call
    // fails.
    const std::optional<std::string> text = loader->localizedStringForID(it == dictionary.end() ? 0 : it->second);
    if (!text)
        return false;
    *name = *text;
    return true;
}

mac::Value sortArrayByRegionName(ResourceLoader* loader, const std::vector<std::string>& codes,
                                 const std::map<std::string, int>& dictionary) {
    struct Entry {
        std::string name, code;
    };
    std::vector<Entry> entries;
    for (const std::string& code : codes) {
        std::string name;
        // A region without a name is left out, so the list can be shorter than codes.
        if (translateDSLRegion(loader, code, &name, dictionary))
            entries.push_back({std::move(name), code});
    }
    // Names are compared byte by byte, not by language rules: in UTF-8 "Österreich" comes after
    // "Zypern". Equal names keep their database order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    mac::Value list{mac::Array{}};
    for (Entry& entry : entries)
        list.append(mac::Value::dictionary(
            {{kDslRegionNameKey, std::move(entry.name)}, {kDslRegionCodeKey, std::move(entry.code)}}));
    return list;
}

void initListOfRegions(VazavevAduroroThreadObject& worker) {
    // Once a list is stored, later calls neither load the database nor replace it.
    if (worker.threadObjectForKey(WorkerKey::kDslSettings).has_value())
        return;
    const std::map<std::string, int>& dictionary = buildRegionsDictionary();
    const std::vector<std::string> codes = populateRegionsName(worker);
    std::shared_ptr<ResourceLoader> loader = WorkerResourceLoader(worker);
    worker.setThreadObject(sortArrayByRegionName(loader.get(), codes, dictionary), WorkerKey::kDslSettings);
}

const std::vector<DslIspSettings>* getIspsFromSelectedRegion(VazavevAduroroThreadObject& worker) {
    VazavevAduroroShared* shared = worker.shared();
    const std::any selected = worker.threadObjectForKey(WorkerKey::kRegionSelected);
    // The pointer form of any_cast gives null for an empty or different value instead of throwing.
    const auto* entry = std::any_cast<mac::Value>(&selected);
    if (!shared || !entry || !entry->isDictionary())
        return nullptr;
    const mac::Value& code = (*entry)[kDslRegionCodeKey];
    if (!code.isString())
        return nullptr;
    // The result points into shared->regions, so it must not be used after that list changes. An
    // unknown code gives null, whereas a known region without providers gives an empty list.
    for (const DslIspRegion& region : shared->regions)
        if (text::wideToUtf8(region.code) == code.string())
            return &region.isps;
    return nullptr;
}
