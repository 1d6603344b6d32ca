#include "zinq/resources/ZinqResources.h"

#include "zinq/util/ZinqAssertion.h"

namespace {

constexpr std::string_view kClassName = "ZinqResources";
constexpr std::string_view kAbstract = "This is an abstract base class";

} // namespace

bool ZinqResources::addResourcesFromURL(const std::string&) {
    ZINQ_ASSERTION_FAILURE(kClassName, "addResourcesFromURL:", kAbstract);
    return false;
}

std::optional<ZinqPropertyValue> ZinqResources::valueForProperty(const std::string&, const std::string&) {
    ZINQ_ASSERTION_FAILURE(kClassName, "valueForProperty:inResource:", kAbstract);
    return std::nullopt;
}

std::optional<mac::Color> ZinqResources::colorForId(const std::string&) {
    ZINQ_ASSERTION_FAILURE(kClassName, "colorForId:", kAbstract);
    return std::nullopt;
}

std::optional<std::string> ZinqResources::imageForId(const std::string&) {
    ZINQ_ASSERTION_FAILURE(kClassName, "imageForId:", kAbstract);
    return std::nullopt;
}
