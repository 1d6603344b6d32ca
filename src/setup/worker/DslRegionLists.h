#pragma once
// The DSL region page's list and the provider list of the region the user picked. The regions come
// from the engine's ISP database (loaded into the run's engine record on first use); each region the
// application has a name for becomes an entry { "name": localized name, "code": region code },
// sorted by name, kept under "DslSettings" once per run. The page stores the entry the user picked
// under "RegionSelected"; the provider pages then ask for that region's providers.

#include "engine/DslIspSettings.h"
#include "mac/Value.h"

#include <map>
#include <string>
#include <vector>

class ResourceLoader;
class VazavevAduroroThreadObject;

// The entry's keys.
inline constexpr const char* kDslRegionNameKey = "name";
inline constexpr const char* kDslRegionCodeKey = "code";

// Builds the sorted region list and keeps it under "DslSettings", unless that key holds one already.
// Worker thread, before the run's first notification.
void initListOfRegions(VazavevAduroroThreadObject& worker);

// Region code -> string id of its localized name.
const std::map<std::string, int>& buildRegionsDictionary();

// The code of every region of the engine's ISP database, in database order (the database is loaded
// first when the record holds none).
std::vector<std::string> populateRegionsName(VazavevAduroroThreadObject& worker);

// The localized name of the code's string id (id 0 when the table lacks the code); true when the
// loader had a text for it.
bool translateDSLRegion(ResourceLoader* loader, const std::string& code, std::string* name,
                        const std::map<std::string, int>& dictionary);

// The region entries of the codes that have a name, sorted by name (plain, case-sensitive text order:
// every upper-case initial before any lower-case one); equal names keep the codes' order.
mac::Value sortArrayByRegionName(ResourceLoader* loader, const std::vector<std::string>& codes,
                                 const std::map<std::string, int>& dictionary);

// The providers of the first database region whose code equals the "code" of "RegionSelected";
// null when nothing is selected or no region matches. The list belongs to the engine record and
// stays valid while the record lives. Main thread while the worker waits for the page, or worker.
const std::vector<DslIspSettings>* getIspsFromSelectedRegion(VazavevAduroroThreadObject& worker);
