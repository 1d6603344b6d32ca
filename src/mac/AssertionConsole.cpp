/*
 * Writes a failed assertion to the system log as two entries, first the line saying where it
 * happened and then the description.
 */
#include "mac/AssertionConsole.h"

#include "mac/SystemLog.h"

namespace mac {

void AssertionConsole::reportFailureInMethod(const std::string& objectClassName, const std::string& selector,
                                             const std::string& fileName, int lineNumber,
                                             const std::string& description) {
    SystemLog::log("*** Assertion failure in - [%@ %@], %@:%d", objectClassName, selector, fileName, lineNumber);
    // Passed as finished text, not as a format: a "%" in a description is ordinary text here.
    SystemLog::write(description);
}

void AssertionConsole::reportFailureInFunction(const std::string& functionName, const std::string& fileName,
                                               int lineNumber, const std::string& description) {
    SystemLog::log("*** Assertion failure in - %@, %@:%d", functionName, fileName, lineNumber);
    SystemLog::write(description);
}

} // namespace mac
