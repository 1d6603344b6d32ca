#pragma once
// The application log opened afresh in the current platform root at Verbose, for tests that check
// the lines a unit writes (and the secrets it must not write). For test programs that link platform.

#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

class AppLog {
public:
    AppLog() {
        TeskLogInit("Tarvolk", "Tarvolk Rurarud", "Setup");
        TeskLogSetLevel(kTeskLogVerbose);
    }

    // Everything written since the log was opened.
    std::string text() const {
        std::ifstream in(mac::PlatformRoot::map(TeskLogDirectory("Tarvolk", "Tarvolk Rurarud") +
                                                "/tarvolk.tarvolkrurarud.setup.log"),
                         std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }
};

} // namespace testsupport
