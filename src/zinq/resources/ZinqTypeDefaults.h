#pragma once
// The last fall-back of every lookup: a set without values of its own that answers the zero value of a
// property's type (the empty string, 0, black, the arrow cursor, an empty script, every character).

#include "zinq/resources/ZinqDefaults.h"

class ZinqTypeDefaults : public ZinqDefaults {
public:
    ZinqTypeDefaults() = default;

    std::optional<ZinqPropertyValue> objectForKey(std::string_view name) const override;
};
