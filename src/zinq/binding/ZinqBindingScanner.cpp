/*
 * Turns an expression's bytes into tokens one at a time, on demand. Each call of next() looks at
 * the byte at position_, then either skips it, builds an operator token itself or hands over to
 * the word, integer or string scanner. position_ is the one piece of state they share, and
 * whichever routine takes bytes leaves it just past them, so the next call carries on from there.
 */
#include "zinq/binding/ZinqBindingScanner.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only the rest of a word is tested with this. next() starts a word on a letter alone, so "a.b_1"
// is one identifier while "12ab" gives the integer 12 and then the identifier "ab".
bool isWordCharacter(char c) {
    return isLetter(c) || isDecimalDigit(c) || c == '.' || c == '_';
}

ZinqBindingToken token(ZinqBindingTokenKind kind, std::int32_t number = 0) {
    ZinqBindingToken made;
    made.kind = kind;
    made.number = number;
    return made;
}

} // namespace

ZinqBindingToken ZinqBindingScanner::next() {
    using Kind = ZinqBindingTokenKind;
    while (position_ < input_.size()) {
        const char c = input_[position_];
        // At the last byte a zero byte stands for the missing neighbour, so no two-byte operator
        // can match past the end.
        const char following = position_ + 1 < input_.size() ? input_[position_ + 1] : '\0';
        if (c == ' ' || c == '\t' || c == '\n') {
            ++position_;
            continue;
        }
        if (isLetter(c))
            return scanWord();
        if (isDecimalDigit(c))
            return scanInteger();
        if (c == '"' || c == '\'') {
            ZinqBindingToken string;
            // On failure scanString leaves position_ on the quote, so only that one byte is
            // dropped below and the text after it is scanned as ordinary tokens.
            if (scanString(string))
                return string;
            // A quote with no partner is a stray byte like any other.
            std::fputc(c, stdout);
            ++position_;
            continue;
        }
        // Must come before the single-byte operators: "<=" would otherwise give Less followed by a
        // stray "=".
        if (following == '=' && (c == '<' || c == '>' || c == '=' || c == '!')) {
            position_ += 2;
            switch (c) {
            case '<':
                return token(Kind::LessOrEqual);
            case '>':
                return token(Kind::GreaterOrEqual);
            case '=':
                return token(Kind::Equal);
            default:
                return token(Kind::NotEqual);
            }
        }
        // Stepping over the byte first lets every return below leave position_ correct, and lets a
        // stray byte simply go round the loop again.
        ++position_;
        switch (c) {
        case '<':
            return token(Kind::Less);
        case '>':
            return token(Kind::Greater);
        case '+':
            return token(Kind::Plus);
        case '-':
            return token(Kind::Minus);
        case '*':
            return token(Kind::Star);
        case '/':
            return token(Kind::Slash);
        case '%':
            return token(Kind::Percent);
        case '!':
            return token(Kind::Bang);
        case ',':
            return token(Kind::Comma);
        case '?':
            return token(Kind::Question);
        case ':':
            return token(Kind::Colon);
        case '(':
            return token(Kind::LeftParen);
        case ')':
            return token(Kind::RightParen);
        default:
            std::fputc(c, stdout);
            break;
        }
    }
    return token(Kind::End);
}

// A string runs to the first later quote of its kind that no backslash precedes; when a backslash precedes
// every later one, it runs to the last of them. Escapes stay in the text as written.
bool ZinqBindingScanner::scanString(ZinqBindingToken& string) {
    const char quote = input_[position_];
    std::size_t end = std::string_view::npos;
    for (std::size_t i = position_ + 1; i < input_.size(); ++i) {
        if (input_[i] != quote)
            continue;
        // Remembered even when a backslash precedes it, in case no better quote follows. In 'a\'b'
        // the quote at index 3 is noted and passed over, the one at index 5 ends the search, the
        // text is the four bytes a\'b and position_ becomes 6.
        end = i;
        if (input_[i - 1] != '\\')
            break;
    }
    if (end == std::string_view::npos)
        return false;
    string.kind = ZinqBindingTokenKind::String;
    string.text = std::string(input_.substr(position_ + 1, end - position_ - 1));
    position_ = end + 1;
    return true;
}

ZinqBindingToken ZinqBindingScanner::scanWord() {
    using Kind = ZinqBindingTokenKind;
    const std::size_t start = position_;
    while (position_ < input_.size() && isWordCharacter(input_[position_]))
        ++position_;
    // Keywords are matched against the whole word and by exact case, so "android" and "True" are
    // identifiers.
    const std::string_view word = input_.substr(start, position_ - start);
    if (word == "and")
        return token(Kind::And);
    if (word == "or")
        return token(Kind::Or);
    if (word == "true")
        return token(Kind::Boolean, 1);
    if (word == "false")
        return token(Kind::Boolean, 0);
    if (word == "MaxInt")
        return token(Kind::Integer, std::numeric_limits<std::int32_t>::max());
    if (word == "MinInt")
        return token(Kind::Integer, std::numeric_limits<std::int32_t>::min());
    ZinqBindingToken identifier = token(Kind::Identifier);
    identifier.text = std::string(word);
    return identifier;
}

ZinqBindingToken ZinqBindingScanner::scanInteger() {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    while (position_ < input_.size() && isDecimalDigit(input_[position_])) {
        value = value * 10 + (input_[position_] - '0');
        // Clamping at each digit keeps value * 10 + 9 far inside 64 bits however long the run is,
        // and the remaining digits are still consumed. "2147483648" gives 2147483647. A sign is
        // never part of the number: "-5" is Minus, then 5.
        if (value > kLargest)
            value = kLargest;
        ++position_;
    }
    return token(ZinqBindingTokenKind::Integer, static_cast<std::int32_t>(value));
}
