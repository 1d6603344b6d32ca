/*
 * Fills the updater's table with the base values first, so that the Cancel entries written
 * afterwards replace base entries of the same name.
 */
#include "updater/wizard/UpdateBindings.h"

#include "appshell/HSResourceLoader.h"

namespace {

constexpr unsigned kCancelString = 2;

} // namespace

void UpdateBindings::resetWithResourceLoader(HSResourceLoader& loader) {
    HSBindings::resetWithResourceLoader(loader);
    // A missing string becomes an empty caption; passing no value would remove the name.
    setValueForBinding(loader.localizedStringForID(kCancelString).value_or(std::string()), "CancelButtonText");
    setValueForBinding(std::string("false"), "CancelButtonCollapsed");
    setLayoutDirectionWithResourceLoader(loader);
}
