#include "platform/util/TeskAssertionHandler.h"

#include "mac/AssertionConsole.h"

#include <memory>

namespace {

thread_local std::unique_ptr<TeskAssertionHandler> tCurrentHandler;

} // namespace

void TeskAssertionHandler::handleFailureInMethod(const std::string& selector, const std::string& objectClassName,
                                                 const std::string& fileName, int lineNumber,
                                                 const std::string& description) {
    mac::AssertionConsole::reportFailureInMethod(objectClassName, selector, fileName, lineNumber, description);
}

void TeskAssertionHandler::handleFailureInFunction(const std::string& functionName, const std::string& fileName,
                                                   int lineNumber, const std::string& description) {
    mac::AssertionConsole::reportFailureInFunction(functionName, fileName, lineNumber, description);
}

TeskAssertionHandler* TeskAssertionHandler::currentHandler() {
    return tCurrentHandler.get();
}

void TeskAssertionHandler::installForCurrentThread() {
    if (!tCurrentHandler)
        tCurrentHandler = std::make_unique<TeskAssertionHandler>();
}

void TeskAssertionHandler::uninstallForCurrentThread() {
    tCurrentHandler.reset();
}

void TeskAssertionFailedInMethod(const std::string& selector, const std::string& objectClassName,
                                 const std::string& fileName, int lineNumber, const std::string& description) {
    if (TeskAssertionHandler* handler = TeskAssertionHandler::currentHandler()) {
        handler->handleFailureInMethod(selector, objectClassName, fileName, lineNumber, description);
        return;
    }
    throw TeskAssertionFailure(description);
}

void TeskAssertionFailedInFunction(const std::string& functionName, const std::string& fileName, int lineNumber,
                                   const std::string& description) {
    if (TeskAssertionHandler* handler = TeskAssertionHandler::currentHandler()) {
        handler->handleFailureInFunction(functionName, fileName, lineNumber, description);
        return;
    }
    throw TeskAssertionFailure(description);
}
