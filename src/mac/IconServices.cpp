#include "mac/IconServices.h"

#include "mac/Bundle.h"
#include "mac/CatalogInfo.h"
#include "mac/FileReference.h"
#include "mac/PlatformRoot.h"
#include "mac/ResourceFork.h"

#include <fstream>
#include <iterator>

namespace mac {

namespace {

std::optional<Data> customIcon(const std::string& path) {
    auto info = readFinderInfo(path);
    if (!info || !(info->finderFlags & kFinderHasCustomIcon))
        return std::nullopt;
    auto resources = readResourceFork(path);
    if (!resources)
        return std::nullopt;
    for (const auto& r : *resources)
        if (r.type == fourCharCode("icns") && r.id == kCustomIconResourceID)
            return r.data;
    return std::nullopt;
}

std::optional<Data> bundleIcon(const std::string& path) {
    std::string file = Bundle::atPath(path)->objectForInfoDictionaryKey("CFBundleIconFile").asString();
    if (file.empty() || file.find('/') != std::string::npos)
        return std::nullopt;
    if (pathExtension(file).empty())
        file += ".icns";
    auto host = PlatformRoot::tryMap(path + "/Contents/Resources/" + file);
    if (!host)
        return std::nullopt;
    std::ifstream in(*host, std::ios::binary);
    if (!in)
        return std::nullopt;
    return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::optional<Data> iconFamilyForItem(const std::string& macPath) {
    auto item = FileReference::forPath(macPath);
    if (!item)
        return std::nullopt;
    if (auto icon = customIcon(item->path()))
        return icon;
    if (auto icon = bundleIcon(item->path()))
        return icon;
    return Data{'i', 'c', 'n', 's', 0, 0, 0, 8};
}

} // namespace mac
