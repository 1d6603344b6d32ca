#pragma once
// XML escaping for the simulators' answer templates (their own, apart from the system's writers).

#include <string>
#include <string_view>

namespace simserve {

// Text for XML element content and attribute values (&, <, >, " and ' escaped).
std::string xmlEscape(std::string_view text);

} // namespace simserve
