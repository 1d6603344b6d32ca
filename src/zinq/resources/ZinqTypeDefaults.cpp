/*
 * Answers a lookup from the property's type alone: the parser names the type and the switch picks
 * a neutral value for it. The override does not consult the values and bases a ZinqDefaults holds,
 * and each path returns a value, so a search that arrives here ends here.
 */
#include "zinq/resources/ZinqTypeDefaults.h"

#include "zinq/properties/ZinqPropertyParser.h"
#include "zinq/util/ZinqAssertion.h"

std::optional<ZinqPropertyValue> ZinqTypeDefaults::objectForKey(std::string_view name) const {
    switch (ZinqPropertyParser::typeOfProperty(name)) {
    case ZinqPropertyType::String:
        return ZinqPropertyValue(std::string());
    case ZinqPropertyType::Integer:
        return ZinqPropertyValue::integer(0);
    case ZinqPropertyType::Boolean:
        return ZinqPropertyValue::boolean(false);
    case ZinqPropertyType::Float:
        return ZinqPropertyValue::floating(0.0);
    case ZinqPropertyType::Color:
        return ZinqPropertyValue(mac::Color::blackColor());
    case ZinqPropertyType::Cursor:
        return ZinqPropertyValue(mac::Cursor::arrowCursor());
    case ZinqPropertyType::AnimationScript:
        return ZinqPropertyValue(
            std::shared_ptr<const ZinqAnimationScript>(ZinqAnimationScript::animationScriptWithScript("")));
    case ZinqPropertyType::CharacterSet:
        return ZinqPropertyValue(ZinqCharacterSet::allCharacters());
    case ZinqPropertyType::Enumeration:
        // Every enumerated property has a global default, so only a lookup that skips the global set gets here.
        ZINQ_ASSERTION_FAILURE("ZinqTypeDefaults", "objectForKey:", "false");
        return ZinqPropertyValue(std::string());
    }
    // Takes a type that none of the cases above handles, so that it too gets a value, the empty
    // string.
    return ZinqPropertyValue(std::string());
}
