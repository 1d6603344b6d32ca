/*
 * Loads two settings files, joins the attributes of their roots and writes the result over the
 * second file. Both are read before anything is written, since the second is input and output
 * alike.
 */
#include "updater/UpdaterSettingsMerge.h"

#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "platform/xml/XmlDocument.h"
#include "services/SettingsMerge.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSettingsElementName = "Settings";

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Update a=1 b=2 with installed b=9 c=3 gives a=1 b=9 c=3. The search also covers attributes
// already appended, so no name is added twice.
Attributes mergedAttributes(const XmlElement& installed, const XmlElement& update) {
    Attributes merged = update.attributes;
    for (const auto& attribute : installed.attributes) {
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const auto& existing) { return existing.first == attribute.first; });
        if (same != merged.end())
            same->second = attribute.second;
        else
            merged.push_back(attribute);
    }
    return merged;
}

} // namespace

bool MergeSettingsFiles(const std::string& from, const std::string& to) {
    const std::unique_ptr<XmlElement> installed = LoadSettingsFileRoot(from);
    if (!installed)
        return false;
    // A false up to here has not touched the "to" file, so installSettings can try its next source
    // on the same working copy.
    const std::unique_ptr<XmlElement> update = LoadSettingsFileRoot(to);
    if (!update)
        return false;

    XmlElement settings;
    settings.name = kSettingsElementName;
    settings.attributes = mergedAttributes(*installed, *update);
    const std::string text = MakeSettingsXmlHeader() + XmlElementString(settings);

    TeskLog(kTeskLogInfo, "Merged settings XML file:");
    std::string why;
    if (!WriteSettingsFileText(to, text, &why)) {
        TeskLog(kTeskLogError, "Failed write XML file at %@ - %@", to, why);
        return false;
    }
    return true;
}
