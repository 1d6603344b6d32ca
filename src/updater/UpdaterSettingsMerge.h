#pragma once
// The updater's merge of the installed settings file into the update's own.

#include <string>

// Reads and parses the installed settings ("from") and then the update's settings ("to"). The merged
// attributes are those of the "to" root in their order, each replaced in place by the "from" root's
// attribute of the same name, followed by the attributes only the "from" root has: installed values win,
// attributes only the update has stay. A new "Settings" element with these attributes and no children
// is written with the settings header to the "to" path (a new file, mode 0600, renamed over the old
// one). The content is never logged: it holds passwords. False, with an Error line, when a file cannot
// be read, parsed or written; a failed write leaves the "to" file as it was.
bool MergeSettingsFiles(const std::string& from, const std::string& to);
