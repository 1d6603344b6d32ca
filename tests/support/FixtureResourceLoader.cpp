/*
 * Turns a property-list file into a shared loader, by default from a fixture in the source tree.
 */
#include "support/FixtureResourceLoader.h"

#include <stdexcept>

namespace testsupport {

std::shared_ptr<FixtureResourceLoader> FixtureResourceLoader::standard() {
    return fromFile(std::filesystem::path(RS_SOURCE_DIR) / "tests" / "support" / "fixtures" / "ResourceStrings.plist");
}

std::shared_ptr<FixtureResourceLoader> FixtureResourceLoader::fromFile(const std::filesystem::path& file) {
    std::string error;
    // A file that parses to something other than a dictionary is refused like an unreadable one.
    auto fixture = mac::readPlistFile(file, &error);
    if (!fixture || !fixture->isDictionary())
        throw std::runtime_error("cannot read the resource fixture " + file.string() + ": " + error);
    return std::make_shared<FixtureResourceLoader>(*fixture);
}

} // namespace testsupport
