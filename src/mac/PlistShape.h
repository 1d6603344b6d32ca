#pragma once
// The shape check a property list passes before libplist reads it: libplist descends recursively
// and keeps strings only up to a NUL, so a deeply nested document from outside would overflow the
// stack and a path "/a\0/../b" would reach its reader cut short. Binary lists are walked through
// their object table without recursion (every string checked, nesting measured with shared objects
// counted once, a reference loop refused); XML is scanned for NUL bytes and the nesting of its
// array and dict elements (comments, CDATA and declarations skipped).

#include <cstddef>
#include <string>

namespace mac {

// Containers inside containers a property list may hold (the outermost one counts as 1).
inline constexpr std::size_t kMaxPlistDepth = 128;

// True when the bytes may be handed to libplist; otherwise false with the reason.
bool checkPlistShape(const std::string& bytes, bool binary, std::string* error);

} // namespace mac
