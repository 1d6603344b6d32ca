#pragma once
// The application's assertion handler: a failed assertion is reported to the system console (not the
// application log) and execution goes on. The shell installs it for the main thread at start-up; a
// thread without it keeps the platform's default handling, which throws TeskAssertionFailure.

#include "mac/AssertionConsole.h"

#include <stdexcept>
#include <string>
#include <string_view>

class TeskAssertionFailure : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class TeskAssertionHandler {
public:
    virtual ~TeskAssertionHandler() = default;

    // Writes "*** Assertion failure in - [<class> <selector>], <file>:<line>", then the description.
    virtual void handleFailureInMethod(const std::string& selector, const std::string& objectClassName,
                                       const std::string& fileName, int lineNumber, const std::string& description);
    // Writes "*** Assertion failure in - <function>, <file>:<line>", then the description.
    virtual void handleFailureInFunction(const std::string& functionName, const std::string& fileName, int lineNumber,
                                         const std::string& description);

    // The description as a format (platform syntax, "%@" for an object's text) with its arguments.
    template <typename... Args>
    void handleFailureInMethod(const std::string& selector, const std::string& objectClassName,
                               const std::string& fileName, int lineNumber, std::string_view format,
                               const Args&... args) {
        handleFailureInMethod(selector, objectClassName, fileName, lineNumber, describe(format, args...));
    }
    template <typename... Args>
    void handleFailureInFunction(const std::string& functionName, const std::string& fileName, int lineNumber,
                                 std::string_view format, const Args&... args) {
        handleFailureInFunction(functionName, fileName, lineNumber, describe(format, args...));
    }

    // The handler of the calling thread ("NSAssertionHandler" in its thread dictionary, held as a
    // std::shared_ptr<TeskAssertionHandler>), or null.
    static TeskAssertionHandler* currentHandler();
    // Installs one handler for the calling thread (the main thread at start-up); later calls keep it.
    static void installForCurrentThread();
    static void uninstallForCurrentThread();

    template <typename... Args> static std::string describe(std::string_view format, const Args&... args) {
        return mac::AssertionConsole::describe(format, args...);
    }
};

// What an assertion calls: the thread's handler when one is installed, else TeskAssertionFailure.
void TeskAssertionFailedInMethod(const std::string& selector, const std::string& objectClassName,
                                 const std::string& fileName, int lineNumber, const std::string& description);
void TeskAssertionFailedInFunction(const std::string& functionName, const std::string& fileName, int lineNumber,
                                   const std::string& description);

// NSAssert / NSCAssert: className names the object's class inside a method.
#define TeskAssert(condition, className, selector, ...)                                                                \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            TeskAssertionFailedInMethod(selector, className, __FILE__, __LINE__,                                       \
                                        TeskAssertionHandler::describe(__VA_ARGS__));                                  \
    } while (0)

#define TeskCAssert(condition, ...)                                                                                    \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            TeskAssertionFailedInFunction(__func__, __FILE__, __LINE__, TeskAssertionHandler::describe(__VA_ARGS__));  \
    } while (0)
