#pragma once
// A resource loader over fixture strings and word lists, for the worker's and the pages' tests. The
// fixture has the shape of the application's strings file (setup/headless/PlistResourceLoader.h):
//   { Locale = "en_US"; Strings = { "10091" = "..."; ... };
//     SSIDWords = ( (first words), (second words) ); PasswordWords = ( (first), (second) ) }
// tests/support/fixtures/ResourceStrings.plist is the default one.

#include "setup/headless/PlistResourceLoader.h"

#include "mac/Value.h"

#include <filesystem>
#include <memory>

namespace testsupport {

class FixtureResourceLoader : public PlistResourceLoader {
public:
    // The default fixture.
    static std::shared_ptr<FixtureResourceLoader> standard();
    // Throws std::runtime_error when the file cannot be read.
    static std::shared_ptr<FixtureResourceLoader> fromFile(const std::filesystem::path& file);
    explicit FixtureResourceLoader(const mac::Value& fixture) : PlistResourceLoader(fixture) {}
};

} // namespace testsupport
