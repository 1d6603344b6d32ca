#include "zinq/util/ZinqAssertion.h"

#include "mac/AssertionConsole.h"

#include <mutex>

namespace {

std::mutex gReporterLock;
ZinqAssertion::Reporter gReporter;

} // namespace

void ZinqAssertion::failInMethod(std::string_view className, std::string_view selector, std::string_view fileName,
                                 int lineNumber, const std::string& description) {
    const std::string file(
        fileName.substr(fileName.rfind('/') == std::string_view::npos ? 0 : fileName.rfind('/') + 1));
    Reporter reporter;
    {
        const std::lock_guard<std::mutex> guard(gReporterLock);
        reporter = gReporter;
    }
    if (reporter) {
        reporter(std::string(className), std::string(selector), file, lineNumber, description);
        return;
    }
    mac::AssertionConsole::reportFailureInMethod(std::string(className), std::string(selector), file, lineNumber,
                                                 description);
}

ZinqAssertion::Reporter ZinqAssertion::setReporter(Reporter reporter) {
    const std::lock_guard<std::mutex> guard(gReporterLock);
    Reporter previous = std::move(gReporter);
    gReporter = std::move(reporter);
    return previous;
}
