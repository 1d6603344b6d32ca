/*
 * Reads bundle and system versions, splits them at dots and compares them as numbers. The bundle
 * functions read the property list anew on each call, while the free functions for the running
 * bundle keep the text and its four parts in globals under one mutex. The text is filled on first
 * use, and each part is derived from it when first asked for. The last two functions convert
 * between a system version text and its packed number.
 */
#include "platform/setup/Versioning.h"

#include "mac/Bundle.h"
#include "mac/Format.h"
#include "mac/Host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr const char* kNoVersionHalf = "0.0";

// Always returns at least one part and keeps empty ones: an empty text gives one empty part, and
// "1..2" gives three.
std::vector<std::string> splitAtDots(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

// A text's integer value as the platform reads it (intValue): leading white space, an optional sign,
// then the leading digits; saturated at the limits of a 32-bit integer.
std::int32_t integerValue(const std::string& text) {
    // A plain cast would wrap around: 4294967297 would read as 1, whereas the clamp gives
    // 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(mac::Value(text).asInteger(), INT32_MIN, INT32_MAX));
}

// One half of an application version: a text with exactly one ".", else "0.0".
std::string versionHalf(const mac::Value& value) {
    if (!value.isString())
        return kNoVersionHalf;
    const std::string& text = value.string();
    std::size_t first = text.find('.');
    if (first == std::string::npos || first != text.rfind('.'))
        return kNoVersionHalf;
    return text;
}

std::mutex gCacheLock;
std::optional<std::string> gBundleVersion;
// -1 marks a part that has not been computed yet.
std::array<std::int32_t, 4> gBundleVersionParts = {-1, -1, -1, -1};

} // namespace

std::string Versioning::macOSVersion() {
    int major = 0, minor = 0, patch = 0;
    mac::Host::systemVersionParts(major, minor, patch);
    return mac::format("%d.%d.%d", major, minor, patch);
}

std::string Versioning::versionForBundleAtPath(const std::string& bundlePath) {
    auto bundle = mac::Bundle::atPath(bundlePath);
    if (!bundle->exists())
        return "0.0.0.0";
    const mac::Value info = bundle->infoDictionary();
    return mac::format("%@.%@", versionHalf(info["CFBundleShortVersionString"]), versionHalf(info["CFBundleVersion"]));
}

std::string Versioning::versionForCurrentBundle() {
    return versionForBundleAtPath(mac::Bundle::main()->bundlePath());
}

std::int32_t Versioning::versionForIndex(const std::string& version, std::int32_t index) {
    if (index < 0)
        return 0;
    std::vector<std::string> parts = splitAtDots(version);
    if (static_cast<std::size_t>(index) >= parts.size())
        return 0;
    return integerValue(parts[static_cast<std::size_t>(index)]);
}

std::int32_t Versioning::compareVersion(const std::string& version, const std::string& other) {
    for (std::int32_t i = 0; i < 4; ++i) {
        std::int32_t mine = versionForIndex(version, i), theirs = versionForIndex(other, i);
        if (mine != theirs)
            return mine > theirs ? 1 : -1;
    }
    return 0;
}

std::string GetBundleVersionString() {
    std::lock_guard<std::mutex> lock(gCacheLock);
    if (!gBundleVersion)
        gBundleVersion = Versioning::versionForCurrentBundle();
    return *gBundleVersion;
}

std::int32_t GetBundleVersionPart(std::int32_t index) {
    if (index < 0 || index > 3)
        return 0;
    // The text is fetched before the lock is taken because GetBundleVersionString locks the same
    // mutex, which is not recursive; calling it with the lock held would deadlock.
    std::string version = GetBundleVersionString();
    std::lock_guard<std::mutex> lock(gCacheLock);
    std::int32_t& part = gBundleVersionParts[static_cast<std::size_t>(index)];
    if (part == -1)
        part = Versioning::versionForIndex(version, index);
    return part;
}

std::int32_t GetBundleVersionMajor() {
    return GetBundleVersionPart(0);
}
std::int32_t GetBundleVersionMinor() {
    return GetBundleVersionPart(1);
}
std::int32_t GetBundleVersionRevision() {
    return GetBundleVersionPart(2);
}
std::int32_t GetBundleVersionBuild() {
    return GetBundleVersionPart(3);
}

void ResetBundleVersionCache() {
    // Text and parts are cleared under one lock, because parts kept from a forgotten text would
    // not be computed again.
    std::lock_guard<std::mutex> lock(gCacheLock);
    gBundleVersion.reset();
    gBundleVersionParts = {-1, -1, -1, -1};
}

std::string MakeOSVersionText(std::uint32_t packed) {
    // Bits above the low eight are ignored, and each number can be 0 to 15. For 0x1068 the shift
    // and mask give 6 and the low bits 8.
    return mac::format("10.%d.%d", static_cast<int>((packed >> 4) & 0xF), static_cast<int>(packed & 0xF));
}

std::uint32_t ParseOSVersionText(const std::string& text) {
    std::vector<std::string> parts = splitAtDots(text);
    if (parts.size() != 3)
        return 0x1000;
    const auto minor = static_cast<std::uint32_t>(integerValue(parts[1]));
    const auto patch = static_cast<std::uint32_t>(integerValue(parts[2]));
    // "10.6.8" gives 0x1000 + 0x60 + 8 = 0x1068. The masks keep each number inside its own four
    // bits, so a large patch cannot spill into the minor number.
    return 0x1000 + ((minor * 16) & 0xF0) + (patch & 0xF);
}
