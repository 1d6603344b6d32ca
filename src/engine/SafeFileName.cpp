/*
 * Turns text into one path component, working on a copy so refusal changes nothing.
 */
#include "engine/SafeFileName.h"

bool MakeSafeFileName(std::wstring& name) {
    std::wstring safe = name;
    for (wchar_t& c : safe)
        if (c == L'/' || c == L'\0')
            c = L'_';
    if (safe.empty() || safe == L"." || safe == L"..")
        return false;
    name = std::move(safe);
    return true;
}
