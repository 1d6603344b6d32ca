#pragma once
// Readers of two XML resource files: a localisation string table (string id -> text) and the
// diagnostics switches of a configuration file (switch name -> value). Paths are Mac paths. A missing,
// unreadable or malformed file gives an empty dictionary and one log line, never an exception.

#include "mac/Value.h"

struct XmlElement;

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// The most bytes a string table may have (the wizard's string files, the table below, the headless
// Setup's strings): the shipped ones are about 30 KB, and reading one is reading it whole, so a larger
// file is refused before it is read, with a warning naming it.
inline constexpr std::uintmax_t kMaximumStringTableBytes = std::uintmax_t{4} << 20;

// Why the file at a host path is too large to be read when it may have at most maxBytes ("the file is N
// bytes, more than the M it may have"); none when it is not (or its size cannot be told: the reading then
// fails on its own).
std::optional<std::string> FileTooLarge(const std::filesystem::path& hostPath, std::uintmax_t maxBytes);

// "LocalizableString" children of the root: "RcFileId" (trimmed) -> "BaseText", with "%s" turned into
// "%@" and "<LineBreak/>" and backslash-r-backslash-n (any case) into line feeds. A file of more than
// kMaximumStringTableBytes is not read.
mac::Value ReadLocalizedStringTable(const std::optional<std::string>& path);

// configuration/diagnostics/switches: "bool_switch" name -> (state == "on"), "trace_switch" name -> level.
mac::Value ReadDiagnosticsSwitches(const std::optional<std::string>& path);

// The wizard's reading of the same files (its string files and config.xml), which differs in detail:

// A string file's text as the wizard shows it: "<LineBreak/>" and a carriage return with its line feed
// become one line feed, "%s" becomes "%@", and so does "%" with the decimal digits after it; any other
// "%" and the character after it stay.
std::string SanitizedWizardText(const std::string& baseText);
// The "LocalizableString" children of a "LocalizableStrings" root: "RcFileId" (as written) -> the
// sanitised "BaseText"; an entry lacking either is skipped, a later one replaces an earlier one. Another
// root gives the empty dictionary.
mac::Value WizardStringTableEntries(const XmlElement& root);
// Adds the switches under /configuration/diagnostics/switches (every such element, in order) to
// switches: "bool_switch" name -> whether "state" is "on" in any letter case (false without one),
// "trace_switch" name -> its "level" (skipped without one); a switch without "name" is skipped.
void CollectWizardSwitches(const XmlElement& root, mac::Value& switches);

// The bytes of one of the wizard's files at a Mac path; none (and one warning naming what and where)
// when it cannot be read, is empty or has more than maxBytes (then it is not read).
std::optional<std::string> ReadWizardFileBytes(const std::string& macPath, const char* what,
                                               std::uintmax_t maxBytes = UINTMAX_MAX);
// The Mac path of a file URL; none (and one warning) for any other URL.
std::optional<std::string> WizardFilePathOfURL(const std::string& fileURL, const char* what);
// The parsed document of a wizard file's bytes (read from where: a Mac path, or a word for data given
// directly); none (and one warning with the parser's message) when they are empty or do not parse.
std::unique_ptr<XmlElement> ParseWizardFile(const std::string& bytes, const char* what, const std::string& where);
