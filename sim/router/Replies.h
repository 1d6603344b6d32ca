#pragma once
// The reply templates: for each method the router answers, the members that follow its Result,
// written as the simulator's own template text (see Template.h). The names are the wire names of the
// HNAP vocabulary, odd spellings included.

#include <string>

namespace simrouter {

// The template of a method of a namespace key ("HNAP1", "DSLRouter", "Vadrel", "HotSpot"); null
// when the simulator does not implement the method.
const char* replyTemplate(const std::string& key, const std::string& method);

} // namespace simrouter
