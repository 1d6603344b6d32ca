#pragma once
// Turns an expression's text into its syntax tree.
//
// The parser is a shift-reduce parser over a token queue with an explicit symbol stack, so deeply nested input
// costs heap, not C++ stack. The stack holds at most kMaximumStackDepth symbols (its bottom marker included);
// input that needs more fails with "memory exhausted", other bad input with "syntax error". The scanner is only
// asked for a token when the parser needs one, so stray bytes after the point of failure are never echoed.

#include <cstddef>
#include <string>
#include <string_view>

#include "zinq/binding/ZinqBindingExpression.h"

struct ZinqBindingParseResult {
    ZinqBindingExpression::Pointer expression; // null on failure
    std::string error;                         // "syntax error" or "memory exhausted" on failure
};

class ZinqBindingParser {
public:
    static constexpr std::size_t kMaximumStackDepth = 10000;

    // Every node made records `binding`. Callers serialise parses with ZinqBinding::parseLock().
    static ZinqBindingParseResult parse(std::string_view text, const ZinqBinding* binding);
};
