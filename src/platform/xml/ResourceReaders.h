#pragma once
// Readers of two XML resource files: a localisation string table (string id -> text) and the
// diagnostics switches of a configuration file (switch name -> value). Paths are Mac paths. A missing,
// unreadable or malformed file gives an empty dictionary and one log line, never an exception.

#include "mac/Value.h"

#include <optional>
#include <string>

// "LocalizableString" children of the root: "RcFileId" (trimmed) -> "BaseText", with "%s" turned into
// "%@" and "<LineBreak/>" and backslash-r-backslash-n (any case) into line feeds.
mac::Value ReadLocalizedStringTable(const std::optional<std::string>& path);

// configuration/diagnostics/switches: "bool_switch" name -> (state == "on"), "trace_switch" name -> level.
mac::Value ReadDiagnosticsSwitches(const std::optional<std::string>& path);
