#pragma once
// The console report of a failed assertion, as the platform's assertion handler writes it to the
// system console: "*** Assertion failure in - [<class> <selector>], <file>:<line>" (or
// "... in - <function>, ..." outside a method), then the description on a line of its own.

#include "mac/Format.h"

#include <string>
#include <string_view>

namespace mac {

class AssertionConsole {
public:
    // The description from a platform format ("%@" for an object's text) and its arguments; a format
    // that does not fit its arguments is reported as written rather than lost.
    template <typename... Args> static std::string describe(std::string_view format, const Args&... args) {
        try {
            return mac::format(format, args...);
        } catch (const mac::FormatError&) {
            return std::string(format);
        }
    }

    static void reportFailureInMethod(const std::string& objectClassName, const std::string& selector,
                                      const std::string& fileName, int lineNumber, const std::string& description);
    static void reportFailureInFunction(const std::string& functionName, const std::string& fileName, int lineNumber,
                                        const std::string& description);
};

} // namespace mac
