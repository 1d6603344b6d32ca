/*
 * Gives each store operation a fallback body that reports an assertion failure under the
 * operation's own name and then answers false or nothing. Since a report does not stop the
 * program, a caller that reaches this base goes on with an empty result.
 */
#include "zinq/resources/ZinqResources.h"

#include "zinq/util/ZinqAssertion.h"

namespace {

constexpr std::string_view kResourcesClassName = "ZinqResources";
constexpr std::string_view kAbstract = "This is an abstract base class";

} // namespace

bool ZinqResources::addResourcesFromURL(const std::string&) {
    ZINQ_ASSERTION_FAILURE(kResourcesClassName, "addResourcesFromURL:", kAbstract);
    return false;
}

std::optional<ZinqPropertyValue> ZinqResources::valueForProperty(const std::string&, const std::string&) {
    ZINQ_ASSERTION_FAILURE(kResourcesClassName, "valueForProperty:inResource:", kAbstract);
    return std::nullopt;
}

std::optional<mac::Color> ZinqResources::colorForId(const std::string&) {
    ZINQ_ASSERTION_FAILURE(kResourcesClassName, "colorForId:", kAbstract);
    return std::nullopt;
}

std::optional<std::string> ZinqResources::imageForId(const std::string&) {
    ZINQ_ASSERTION_FAILURE(kResourcesClassName, "imageForId:", kAbstract);
    return std::nullopt;
}
