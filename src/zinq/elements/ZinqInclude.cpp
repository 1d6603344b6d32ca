/*
 * Resolves a resource name through the host, parses that file and adopts its root as a child, all
 * while the element is being finished.
 */
#include "zinq/elements/ZinqInclude.h"

#include "mac/SystemLog.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/parser/ZinqParser.h"
#include "zinq/parser/ZinqParserImp.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/util/ZinqAssertion.h"
#include "zinq/util/ZinqFiles.h"

namespace {

constexpr std::string_view kIncludeFailed = "Include failed to parse reference zinq file";

} // namespace

void ZinqInclude::finishCreateElement() {
    const std::shared_ptr<ZinqHost> host = this->host();
    const std::optional<ZinqPropertyValue> value = valueForProperty(ZinqPropertyName::ResourceId, false);
    const std::string resourceId = value && value->isString() ? value->string() : std::string();

    std::shared_ptr<ZinqElement> content;
    // A refused name leaves content null, so the general failure below is reported as well.
    if (!zinq::isPlainFileName(resourceId)) {
        ZINQ_ASSERTION_FAILURE("ZinqInclude", "finishCreateElement",
                               "The resource id \"%@\" is not a plain file name; it is not loaded.", resourceId);
    } else if (host) {
        const std::optional<std::string> location = host->resourceFileWithName(resourceId);
        if (location)
            content = ZinqParser::parserWithHost(host)->loadFile(*location);
    }
    // A missing host, an unknown resource, a failed parse and a child that addChild turns down all
    // fall through to the same failure report.
    if (content && addChild(content) == kZinqChildAdded)
        return;
    // A load that passed a bound of its expansion is reported once, by the parser, and is abandoned whole.
    if (ZinqParserImp::loadPassedBound())
        return;
    ZINQ_ASSERTION_FAILURE("ZinqInclude", "finishCreateElement", "%@", std::string(kIncludeFailed));
    mac::SystemLog::log("%@", std::string(kIncludeFailed));
}
