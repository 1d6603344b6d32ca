/*
 * Hands an assertion failure to the replaceable reporter if one is set, otherwise to the system
 * console, and then returns to the caller. The reporter is shared by the process and guarded by a
 * lock.
 */
#include "zinq/util/ZinqAssertion.h"

#include "mac/AssertionConsole.h"

#include <mutex>

namespace {

std::mutex gReporterLock;
ZinqAssertion::Reporter gReporter;

// "src/views/a.cpp" gives "a.cpp"; a name without "/" comes back whole.
std::string baseName(std::string_view fileName) {
    return std::string(fileName.substr(fileName.rfind('/') == std::string_view::npos ? 0 : fileName.rfind('/') + 1));
}

// Answers a copy so that the reporter runs with the lock released. A reporter that called
// setReporter or failed an assertion itself would otherwise wait for a mutex its own thread holds.
// A copy taken just before a replacement may still be called after it.
ZinqAssertion::Reporter currentReporter() {
    const std::lock_guard<std::mutex> guard(gReporterLock);
    return gReporter;
}

} // namespace

void ZinqAssertion::failInMethod(std::string_view className, std::string_view selector, std::string_view fileName,
                                 int lineNumber, const std::string& description) {
    const std::string file = baseName(fileName);
    const Reporter reporter = currentReporter();
    if (reporter) {
        reporter(std::string(className), std::string(selector), file, lineNumber, description);
        return;
    }
    mac::AssertionConsole::reportFailureInMethod(std::string(className), std::string(selector), file, lineNumber,
                                                 description);
}

void ZinqAssertion::failInFunction(std::string_view functionName, std::string_view fileName, int lineNumber,
                                   const std::string& description) {
    const std::string file = baseName(fileName);
    if (const Reporter reporter = currentReporter()) {
        reporter(std::string(), std::string(functionName), file, lineNumber, description);
        return;
    }
    mac::AssertionConsole::reportFailureInFunction(std::string(functionName), file, lineNumber, description);
}

ZinqAssertion::Reporter ZinqAssertion::setReporter(Reporter reporter) {
    const std::lock_guard<std::mutex> guard(gReporterLock);
    Reporter previous = std::move(gReporter);
    gReporter = std::move(reporter);
    return previous;
}
