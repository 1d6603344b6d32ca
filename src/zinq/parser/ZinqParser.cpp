/*
 * Callers get a ZinqParserImp through the base type, so they need not know the working class; the
 * base operations just report the call.
 */
#include "zinq/parser/ZinqParser.h"

#include "zinq/parser/ZinqParserImp.h"
#include "zinq/util/ZinqAssertion.h"

std::shared_ptr<ZinqParser> ZinqParser::parserWithHost(const std::shared_ptr<ZinqHost>& host) {
    return std::make_shared<ZinqParserImp>(host);
}

std::shared_ptr<ZinqElement> ZinqParser::loadFile(const std::string&) {
    // A subclass without its own loadFile answers none, as for a failed load.
    ZINQ_ASSERTION_FAILURE("ZinqParser", "loadFile:", "This is an abstract base class.");
    return nullptr;
}

std::shared_ptr<ZinqElement> ZinqParser::createElement(const std::string&) {
    ZINQ_ASSERTION_FAILURE("ZinqParser", "createElement:", "This is an abstract base class.");
    return nullptr;
}

void ZinqParser::setLocalizer(std::shared_ptr<Localizer>) {
    ZINQ_ASSERTION_FAILURE("ZinqParser", "setLocalizer:", "This is an abstract base class.");
}
