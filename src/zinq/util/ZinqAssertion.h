#pragma once
// Assertion failures of the toolkit. The toolkit sits below the application's assertion handler, so it
// reports in the handler's own form ("*** Assertion failure in - [class selector], file:line", then the
// description) to the system console and goes on; it never stops the program. Tests replace the reporter to
// see the descriptions instead.

#include <functional>
#include <string>
#include <string_view>

#include "mac/AssertionConsole.h"

class ZinqAssertion {
public:
    using Reporter = std::function<void(const std::string& className, const std::string& selector,
                                        const std::string& fileName, int lineNumber, const std::string& description)>;

    static void failInMethod(std::string_view className, std::string_view selector, std::string_view fileName,
                             int lineNumber, const std::string& description);
    // The same outside a method ("*** Assertion failure in void ZinqRegisterElements(), file:line"); a replaced
    // reporter gets an empty class name and the function as the selector.
    static void failInFunction(std::string_view functionName, std::string_view fileName, int lineNumber,
                               const std::string& description);

    // Replaces the console reporter for the whole process; an empty reporter restores the console. Answers the
    // previous reporter.
    static Reporter setReporter(Reporter reporter);

    // The description from a platform format ("%@" for text); a format that does not fit its arguments is
    // reported as written rather than lost.
    template <typename... Args> static std::string describe(std::string_view format, const Args&... args) {
        return mac::AssertionConsole::describe(format, args...);
    }
};

#define ZINQ_ASSERTION_FAILURE(className, selector, ...)                                                               \
    ZinqAssertion::failInMethod(className, selector, __FILE__, __LINE__, ZinqAssertion::describe(__VA_ARGS__))

#define ZINQ_FUNCTION_ASSERTION_FAILURE(functionName, ...)                                                             \
    ZinqAssertion::failInFunction(functionName, __FILE__, __LINE__, ZinqAssertion::describe(__VA_ARGS__))
