#include "platform/util/TeskAssertionHandler.h"

#include "mac/AssertionConsole.h"
#include "mac/ThreadDictionary.h"

#include <memory>

namespace {

constexpr const char* kAssertionHandlerKey = "NSAssertionHandler";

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
    const auto handler =
        mac::ThreadDictionary::current()->getAs<std::shared_ptr<TeskAssertionHandler>>(kAssertionHandlerKey);
    return handler ? handler->get() : nullptr;
}

void TeskAssertionHandler::installForCurrentThread() {
    if (!currentHandler())
        mac::ThreadDictionary::current()->set(kAssertionHandlerKey, std::make_shared<TeskAssertionHandler>());
}

void TeskAssertionHandler::uninstallForCurrentThread() {
    mac::ThreadDictionary::current()->remove(kAssertionHandlerKey);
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
