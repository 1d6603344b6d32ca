#pragma once

#include <cstdint>
#include <string>

enum class ZinqBindingTokenKind {
    End,
    LessOrEqual,
    Less,
    GreaterOrEqual,
    Greater,
    Equal,
    NotEqual,
    And,
    Or,
    Boolean,    // "true", "false"; value in `number`
    Integer,    // digits, "MaxInt", "MinInt"; value in `number`
    String,     // text between the quotes, as written
    Identifier, // name in `text`
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Bang,
    Comma,
    Question,
    Colon,
    LeftParen,
    RightParen,
};

struct ZinqBindingToken {
    ZinqBindingTokenKind kind = ZinqBindingTokenKind::End;
    std::string text;
    std::int32_t number = 0;
};
