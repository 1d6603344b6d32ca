#pragma once
// Dotted version texts: the application version of a bundle ("CFBundleShortVersionString" and
// "CFBundleVersion", two parts each), the running system's version, comparisons part by part, the
// process-wide cache of the running bundle's version, and the packed form of a system version.

#include <cstdint>
#include <string>

// The category on strings (NSString(Versioning)); the instance operations take the receiver first.
struct Versioning {
    // "%d.%d.%d" of the system's major, minor and patch numbers.
    static std::string macOSVersion();
    // The two Info.plist values joined by "."; a value that is missing or has not exactly one "."
    // counts as "0.0". A path that holds no bundle gives "0.0.0.0".
    static std::string versionForBundleAtPath(const std::string& bundlePath);
    static std::string versionForCurrentBundle();

    // The integer value of the part at the index (leading digits; anything else is 0); 0 for an
    // index outside the parts.
    static std::int32_t versionForIndex(const std::string& version, std::int32_t index);
    static std::int32_t versionMajor(const std::string& version) { return versionForIndex(version, 0); }
    static std::int32_t versionMinor(const std::string& version) { return versionForIndex(version, 1); }
    static std::int32_t versionRevision(const std::string& version) { return versionForIndex(version, 2); }
    static std::int32_t versionBuild(const std::string& version) { return versionForIndex(version, 3); }
    // 1, 0 or -1 after comparing the first four parts as signed numbers (a missing part is 0).
    static std::int32_t compareVersion(const std::string& version, const std::string& other);
};

// The running bundle's version text and its four parts, computed once for the process.
std::string GetBundleVersionString();
std::int32_t GetBundleVersionMajor();
std::int32_t GetBundleVersionMinor();
std::int32_t GetBundleVersionRevision();
std::int32_t GetBundleVersionBuild();
// Parts 0-3 from the same cache; 0 for any other index.
std::int32_t GetBundleVersionPart(std::int32_t index);
// Tests: forget the cached version and parts.
void ResetBundleVersionCache();

// "10.%d.%d" from bits 4-7 and 0-3 of a packed system version (0x1068 is 10.6.8).
std::string MakeOSVersionText(std::uint32_t packed);
// 0x1000 plus the second part's low four bits times 16 plus the third part's low four bits; 0x1000
// when the text has not exactly three parts. The first part is not examined.
std::uint32_t ParseOSVersionText(const std::string& text);
