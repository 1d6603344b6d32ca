#pragma once
// Qel::MacOsX: the system profiler's report as a property list, and XML text as a property list.
// "None" is an empty optional; failures are traced.

#include "qel/String.h"

#include "mac/Value.h"

#include <optional>
#include <string>

namespace Qel::MacOsX {

// The property list the XML text describes; none, with an error trace, when it does not parse.
std::optional<mac::Value> CFPropertyListCreateFromXmlString(const String& xml);

// The report of "/usr/sbin/system_profiler -xml", whole or for one data type ("SPHardwareDataType");
// none when the tool cannot run, its report does not parse, or the data type is empty or null.
std::optional<mac::Value> CopySystemProfile();
std::optional<mac::Value> CopySystemProfile(const String& dataType);
std::optional<mac::Value> CopySystemProfile(const std::string* dataType);

} // namespace Qel::MacOsX
