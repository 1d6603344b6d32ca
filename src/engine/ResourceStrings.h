#pragma once
// The engine's road to the application's localized strings: the application installs its resource
// loader's string lookup (the string with a number in the current language's string table) once at
// start-up; until it does, every string is missing. Tests install their own.

#include <functional>
#include <optional>
#include <string>

// A string id to its UTF-8 text, or none when the table lacks it.
using ResourceStringLookup = std::function<std::optional<std::string>(int stringId)>;

// Replaces the lookup (an empty function removes it). Thread-safe.
void SetResourceStringLookup(ResourceStringLookup lookup);

// The string through the installed lookup; none without a lookup or when the lookup has none.
std::optional<std::string> LocalizedResourceString(int stringId);
