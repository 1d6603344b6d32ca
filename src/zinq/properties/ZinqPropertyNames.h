#pragma once
// The property and cursor names as constants, so code names a property the way markup spells it
// (ZinqPropertyName::TextColor is "TextColor") and a misspelling fails to compile instead of silently making
// an untyped property.

#include <string_view>

namespace ZinqPropertyName {
#define ZINQ_PROPERTY(name, type) inline constexpr std::string_view name = #name;
#define ZINQ_TYPED_ONLY(name, type)
#include "zinq/properties/ZinqPropertyTable.inc"
#undef ZINQ_TYPED_ONLY
#undef ZINQ_PROPERTY
} // namespace ZinqPropertyName

namespace ZinqCursorName {
#define ZINQ_CURSOR(name, kind) inline constexpr std::string_view name = #name;
#include "zinq/properties/ZinqCursorTable.inc"
#undef ZINQ_CURSOR
} // namespace ZinqCursorName
