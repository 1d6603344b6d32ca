#pragma once
// The method handlers of the simulated router, one table per namespace group. A handler reads the
// request members, changes the state and fills the outcome's Result and reply scope.

#include <string>
#include <vector>

#include "RouterModel.h"

namespace simrouter {

using MethodHandler = void (*)(RouterModel& router, const mac::Value& in, MethodOutcome& out);

struct MethodEntry {
    const char* key;
    const char* name;
    MethodHandler handler;
};

const std::vector<MethodEntry>& coreMethods();
// The handler of a method that only answers: it changes nothing and adds nothing to the reply.
void answerOnly(RouterModel& router, const mac::Value& in, MethodOutcome& out);
const std::vector<MethodEntry>& extensionMethods();

// Small readers shared by the handlers.
namespace member {
std::string text(const mac::Value& v, const std::string& key, const std::string& fallback = {});
bool isIPv4(const std::string& text, bool allowEmpty = true);
// Copies the listed members that the request carries into target (as the texts received).
void copy(mac::Value& target, const mac::Value& in, std::initializer_list<const char*> keys);
// An array member: the array, or empty for an empty element.
mac::Array items(const mac::Value& v);
} // namespace member

} // namespace simrouter
