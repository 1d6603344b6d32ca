#pragma once
// Splits an expression's UTF-8 bytes into tokens, taking the longest token that fits at each point.
//
// A byte that starts no token (a lone "=", "_" or ".", a carriage return, any non-ASCII byte outside a string)
// is copied unchanged to standard output and skipped; page authors have always seen their stray characters
// there, so the echo stays.

#include <cstddef>
#include <string_view>

#include "zinq/binding/ZinqBindingToken.h"

class ZinqBindingScanner {
public:
    explicit ZinqBindingScanner(std::string_view input) : input_(input) {}

    // The next token; End once the input is used up (and on every call after that).
    ZinqBindingToken next();

private:
    bool scanString(ZinqBindingToken& token);
    ZinqBindingToken scanWord();
    ZinqBindingToken scanInteger();

    std::string_view input_;
    std::size_t position_ = 0;
};
