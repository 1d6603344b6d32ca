/*
 * Looks a router's model name up in a short fixed list; case and length must match.
 */
#include "setup/services/ProductIdentity.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 2> kMainstreamModels = {"Vd51", "Vd52"};

} // namespace

bool IsMainstreamModel(std::string_view modelName) {
    for (std::string_view model : kMainstreamModels)
        if (model == modelName)
            return true;
    return false;
}
