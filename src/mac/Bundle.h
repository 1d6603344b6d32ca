#pragma once
// Application bundles in the platform root (NSBundle stand-in): Contents/Info.plist,
// Contents/Resources and the auxiliary executables in Contents/MacOS.

#include <memory>
#include <optional>
#include <string>

#include "mac/Value.h"

namespace mac {

class Bundle {
public:
    // The running program's bundle: set explicitly, else $RS_MAIN_BUNDLE, else the world's
    // "Host/MainBundle", else "/Volumes/Tarvolk/Setup.app".
    static std::shared_ptr<Bundle> main();
    static void setMainBundlePath(const std::string& macPath);
    static std::shared_ptr<Bundle> atPath(const std::string& macPath);

    const std::string& bundlePath() const { return path_; }
    std::string contentsPath() const { return path_ + "/Contents"; }
    std::string resourcePath() const { return path_ + "/Contents/Resources"; }
    std::string executableFolder() const { return path_ + "/Contents/MacOS"; }
    bool exists() const;

    // Info.plist as a dictionary; null when the bundle has none.
    Value infoDictionary() const;
    Value objectForInfoDictionaryKey(const std::string& key) const;
    std::string bundleIdentifier() const;
    // The bundle's executable (Contents/MacOS/<CFBundleExecutable>) when that file exists, else empty.
    std::string executablePath() const;

    // Mac path of a resource, when the file exists.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type = {},
                                               const std::string& subfolder = {}) const;
    // Mac path of an executable in Contents/MacOS, when it exists.
    std::optional<std::string> pathForAuxiliaryExecutable(const std::string& name) const;

    explicit Bundle(std::string macPath) : path_(std::move(macPath)) {}

private:
    std::string path_;
};

} // namespace mac
