#pragma once
// The reply templates' small language, written for the simulator (not shared with the kit):
//   {{path}}            the value at a dotted path, XML-escaped ("true"/"false" for booleans)
//   {{#path}}..{{/path}} repeated for each item of an array, once with a dictionary in scope,
//                       once for a true or non-empty value, never for null, false or ""
//   {{^path}}..{{/path}} once when {{#path}} would not run
//   {{.}}               the current item
// Names are looked up from the innermost scope outwards.

#include <stdexcept>
#include <string>
#include <vector>

#include "mac/Value.h"

namespace simrouter {

class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Renders text with the scopes, outermost first. Throws TemplateError for an unbalanced section.
std::string renderTemplate(const std::string& text, const std::vector<const mac::Value*>& scopes);

// The value at a dotted path ("WAN.DNS.Primary") below one value; null when absent.
const mac::Value& valueAtPath(const mac::Value& root, const std::string& path);

// A value as reply text: strings as they are, booleans "true"/"false", numbers in decimal.
std::string valueText(const mac::Value& v);

} // namespace simrouter
