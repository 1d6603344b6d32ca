#pragma once
// File names the engine builds from what a router reports (model, revision, firmware version) and
// later uses as paths: such a name must stay one name in its folder.

#include <string>

// Replaces every "/" and NUL by "_". False (and the name left as it is) when the result would be
// empty, "." or "..": no file of that name may be made.
bool MakeSafeFileName(std::wstring& name);
