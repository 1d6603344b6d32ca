/*
 * Turns a plain resource name into a path by trying the language's folder, the fallback folder and
 * the bundle in that order, and cleans control titles for use in running text. Each answer, a miss
 * included, is kept in a map until setLcid empties it. The mutex guards that map alone and is not
 * held while the disk is searched.
 */
#include "wizard/resources/ResourceLoader.h"

#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"
#include "mac/UrlParts.h"
#include "platform/lcid/TeskLCID.h"
#include "platform/log/TeskLog.h"
#include "zinq/util/ZinqFiles.h"

#include <algorithm>

namespace wizard {

namespace {

// The range takes in tab, line feed, vertical tab, form feed and carriage return. Bytes of
// multi-byte UTF-8 characters never match, so trimming cannot cut one apart.
bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// base() points just past the last character kept. For blank text first is the end and last the
// beginning, so the comparison fails and the result is empty.
std::string trimmedWhiteSpace(const std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), isWhiteSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isWhiteSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

std::optional<std::string> existingPath(const std::string& macPath) {
    if (mac::FileManager::fileExistsAtPath(macPath))
        return macPath;
    return std::nullopt;
}

} // namespace

ResourceLoader::ResourceLoader() : lcid_(TeskLCID::userLcid()) {}

void ResourceLoader::setLcid(int lcid) {
    {
        // The look-ups are kept per language: the old language's are only let go. Setting the language looks
        // for every resource again.
        std::lock_guard<std::mutex> lock(foundLock_);
        found_.clear();
    }
    // Set before the hook, so that an override reads the new language. The lock is released by
    // then: the mutex is not recursive, and an override that looks up a resource takes it again.
    lcid_ = lcid;
    lcidChanged();
}

std::string ResourceLoader::locale() const {
    return TeskLCID::localeForLcid(lcid_).value_or(std::string());
}

std::optional<std::string> ResourceLoader::controlReferenceStringForID(unsigned stringId) {
    auto title = controlTitleStringForID(stringId);
    if (!title)
        return std::nullopt;
    // Brackets go before the trimming: "< Back >" becomes " Back " and then "Back". A title of
    // brackets alone gives an empty string, not none.
    std::erase_if(*title, [](char c) { return c == '<' || c == '>'; });
    return trimmedWhiteSpace(*title);
}

std::optional<std::string> ResourceLoader::pathForResource(const std::string& name, const std::string& type) {
    if (!zinq::isPlainFileName(name) || (!type.empty() && !zinq::isPlainFileName(type))) {
        TeskLog(kTeskLogError, "Refused the resource \"%@\" of type \"%@\": a resource name is a plain file name", name,
                type);
        return std::nullopt;
    }
    const std::string fileName = type.empty() ? name : name + "." + type;
    const std::string resourcePath = mac::Bundle::main()->resourcePath();
    // One copy serves both the key and the look-up, so a path is kept under the language it was
    // searched for.
    const int lcid = lcid_;
    // Within the platform root of the moment (the tests give each world its own), for the language looked in.
    std::string key =
        mac::PlatformRoot::path().string() + "\n" + resourcePath + "\n" + std::to_string(lcid) + "\n" + fileName;
    {
        std::lock_guard<std::mutex> lock(foundLock_);
        // An entry holding no path is a remembered miss and is answered as such without another
        // search.
        if (const auto kept = found_.find(key); kept != found_.end())
            return kept->second;
    }
    std::optional<std::string> path = lookUp(resourcePath, lcid, fileName, name, type);
    std::lock_guard<std::mutex> lock(foundLock_);
    // Another thread may have stored the same key during the search; its entry is simply replaced.
    found_.insert_or_assign(std::move(key), path);
    return path;
}

// For LCID 1031 and "Page.xml" this tries the 1031 folder, then the 1033 one, then the bundle,
// which takes name and type separately.
std::optional<std::string> ResourceLoader::lookUp(const std::string& resourcePath, int lcid,
                                                  const std::string& fileName, const std::string& name,
                                                  const std::string& type) {
    auto inLanguageFolder = [&](int folderLcid) {
        const std::string folder = mac::appendPathComponent(resourcePath, TeskLCID::resourcePathForLcid(folderLcid));
        return existingPath(mac::appendPathComponent(folder, fileName));
    };
    if (auto path = inLanguageFolder(lcid))
        return path;
    if (auto path = inLanguageFolder(kFallbackLcid))
        return path;
    return mac::Bundle::main()->pathForResource(name, type);
}

std::optional<std::string> ResourceLoader::urlForResource(const std::string& name, const std::string& type) {
    auto path = pathForResource(name, type);
    if (!path)
        return std::nullopt;
    return mac::fileURLForPath(*path);
}

} // namespace wizard
