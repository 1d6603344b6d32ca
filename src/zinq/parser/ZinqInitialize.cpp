/*
 * Initialise and terminate calls share one count, so only the outermost pair fills and empties the
 * parser's registry. Filling it looks up each listed class name in the catalogue and registers the
 * class found under its markup name.
 */
#include "zinq/parser/ZinqInitialize.h"

#include "zinq/parser/ZinqElementClass.h"
#include "zinq/parser/ZinqParserImp.h"
#include "zinq/util/ZinqAssertion.h"

#include <cstdint>
#include <optional>

namespace {

int g_initCount = 0;

} // namespace

const std::vector<const char*>& ZinqRegisteredElementClassNames() {
    static const std::vector<const char*> names = {
#define ZINQ_ELEMENT_KIND(name) "Zinq" #name,
#include "zinq/parser/ZinqElementKinds.def"
#undef ZINQ_ELEMENT_KIND
    };
    return names;
}

void ZinqRegisterElements() {
    for (const char* className : ZinqRegisteredElementClassNames()) {
        const std::optional<ZinqElementClass> elementClass = ZinqElementClasses::classNamed(className);
        if (!elementClass) {
            ZINQ_FUNCTION_ASSERTION_FAILURE("void ZinqRegisterElements()", "Can't load class %@",
                                            std::string(className));
            continue;
        }
        // Unlike a missing class, a duplicate is not skipped: the class registered last replaces
        // the earlier one.
        if (ZinqParserImp::elementIsRegistered(elementClass->elementName)) {
            ZINQ_FUNCTION_ASSERTION_FAILURE("void ZinqRegisterElements()", "Element %@ is already registered",
                                            elementClass->elementName);
        }
        ZinqParserImp::registerClassForElement(*elementClass, elementClass->elementName);
    }
}

void ZinqInitialize() {
    if (g_initCount < 0) {
        ZINQ_FUNCTION_ASSERTION_FAILURE("void ZinqInitialize()", "g_initCount >= 0");
        return;
    }
    // The first call sees 0 and registers; a second sees 1, leaves 2 and does nothing more.
    if (g_initCount++ != 0)
        return;
    ZinqRegisterElements();
}

void ZinqTerminate() {
    // A terminate without its initialise is the caller's mistake: reported, and the toolkit stays as it is.
    if (g_initCount <= 0) {
        ZINQ_FUNCTION_ASSERTION_FAILURE("void ZinqTerminate()", "g_initCount > 0");
        return;
    }
    // After two initialises the first terminate takes 2 to 1 and keeps the registry; the second
    // sees 1 and empties it.
    if (g_initCount-- == 1)
        ZinqParserImp::unregisterAllElements();
}

// The cast to 16 bits wraps characters below 32 to large values, so one comparison checks both
// ends: 31 gives 65535 and fails, 126 gives 94 and passes, 127 gives 95 and fails.
bool ZinqIsPrintableAsciiCharacter(char16_t character) {
    return static_cast<std::uint16_t>(character - 32) < 95;
}
