/*
 * Keeps one process-wide callback through which other code shows its windows; until one is set,
 * HSPresentWindow does nothing, as for a null window.
 */
#include "appshell/HSWindowPresenter.h"

namespace {

HSWindowPresenter& presenter() {
    static HSWindowPresenter shared;
    return shared;
}

} // namespace

void HSSetWindowPresenter(HSWindowPresenter newPresenter) {
    presenter() = std::move(newPresenter);
}

void HSPresentWindow(const std::shared_ptr<mac::Window>& window) {
    if (window && presenter())
        presenter()(window);
}

bool HSHasWindowPresenter() {
    return static_cast<bool>(presenter());
}
