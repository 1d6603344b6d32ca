#include "mac/Format.h"

#include "mac/Value.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace mac {

std::int64_t FormatArg::asSigned() const {
    if (kind_ == Kind::Signed)
        return i_;
    if (kind_ == Kind::Unsigned)
        return static_cast<std::int64_t>(u_);
    throw FormatError("integer conversion given a non-integer argument");
}

std::uint64_t FormatArg::asUnsigned() const {
    if (kind_ == Kind::Unsigned)
        return u_;
    if (kind_ == Kind::Signed)
        return static_cast<std::uint64_t>(i_);
    throw FormatError("integer conversion given a non-integer argument");
}

std::string FormatArg::objectText() const {
    switch (kind_) {
    case Kind::Object:
        return object_ ? object_->description() : "(null)";
    case Kind::Text:
        return text_ ? std::string(text_, textLen_) : "(null)";
    case Kind::Wide:
        return wide_ ? text::wideToUtf8(wide_) : "(null)";
    case Kind::Signed:
        return std::to_string(i_);
    case Kind::Unsigned:
        return std::to_string(u_);
    case Kind::Real:
        return Value(d_).description();
    case Kind::Pointer:
        if (!ptr_)
            return "(null)";
        break;
    }
    throw FormatError("%@ given an argument that is not an object");
}

namespace {

// Where the arguments come from: a checked list, or a C va_list.
class ArgSource {
public:
    virtual ~ArgSource() = default;
    virtual std::int64_t nextSigned() = 0;
    virtual std::uint64_t nextUnsigned() = 0;
    virtual double nextReal() = 0;
    virtual long double nextLongReal() { return nextReal(); }
    virtual std::string nextText() = 0; // %s
    virtual std::wstring nextWideText(bool& isNull) = 0;
    virtual const void* nextPointer() = 0;
    virtual std::string nextObjectText() = 0;
};

class ListSource : public ArgSource {
public:
    explicit ListSource(std::span<const FormatArg> args) : args_(args) {}
    const FormatArg& next() {
        if (pos_ >= args_.size())
            throw FormatError("format needs more arguments than were given");
        return args_[pos_++];
    }
    std::int64_t nextSigned() override { return next().asSigned(); }
    std::uint64_t nextUnsigned() override { return next().asUnsigned(); }
    double nextReal() override {
        const auto& a = next();
        if (a.kind() == FormatArg::Kind::Real)
            return a.real();
        if (a.kind() == FormatArg::Kind::Signed)
            return static_cast<double>(a.asSigned());
        if (a.kind() == FormatArg::Kind::Unsigned)
            return static_cast<double>(a.asUnsigned());
        throw FormatError("floating conversion given a non-number argument");
    }
    std::string nextText() override {
        const auto& a = next();
        if (a.kind() == FormatArg::Kind::Text)
            return a.text() ? std::string(a.text(), a.textLength()) : "(null)";
        if (a.kind() == FormatArg::Kind::Pointer && !a.pointer())
            return "(null)";
        if (a.kind() == FormatArg::Kind::Wide)
            return a.wide() ? text::wideToUtf8(a.wide()) : "(null)";
        throw FormatError("%s given a non-text argument");
    }
    std::wstring nextWideText(bool& isNull) override {
        const auto& a = next();
        isNull = false;
        if (a.kind() == FormatArg::Kind::Wide) {
            isNull = !a.wide();
            return a.wide() ? std::wstring(a.wide()) : std::wstring();
        }
        if (a.kind() == FormatArg::Kind::Text)
            return a.text() ? text::utf8ToWide(std::string_view(a.text(), a.textLength())) : (isNull = true, L"");
        if (a.kind() == FormatArg::Kind::Pointer && !a.pointer()) {
            isNull = true;
            return {};
        }
        throw FormatError("%ls given a non-text argument");
    }
    const void* nextPointer() override {
        const auto& a = next();
        switch (a.kind()) {
        case FormatArg::Kind::Pointer:
            return a.pointer();
        case FormatArg::Kind::Text:
            return a.text();
        case FormatArg::Kind::Wide:
            return a.wide();
        case FormatArg::Kind::Object:
            return a.object();
        default:
            throw FormatError("%p given a non-pointer argument");
        }
    }
    std::string nextObjectText() override { return next().objectText(); }

private:
    std::span<const FormatArg> args_;
    std::size_t pos_ = 0;
};

class VaSource : public ArgSource {
public:
    // The length modifier decides how wide the C argument is.
    explicit VaSource(va_list ap) { va_copy(ap_, ap); }
    ~VaSource() override { va_end(ap_); }
    std::string length;
    std::int64_t nextSigned() override {
        if (length == "ll" || length == "q" || length == "j")
            return va_arg(ap_, long long);
        if (length == "l")
            return va_arg(ap_, long);
        if (length == "z" || length == "t")
            return va_arg(ap_, std::ptrdiff_t);
        return va_arg(ap_, int);
    }
    std::uint64_t nextUnsigned() override {
        if (length == "ll" || length == "q" || length == "j")
            return va_arg(ap_, unsigned long long);
        if (length == "l")
            return va_arg(ap_, unsigned long);
        if (length == "z" || length == "t")
            return va_arg(ap_, std::size_t);
        return va_arg(ap_, unsigned int);
    }
    double nextReal() override { return va_arg(ap_, double); }
    long double nextLongReal() override { return va_arg(ap_, long double); }
    std::string nextText() override {
        const char* s = va_arg(ap_, const char*);
        return s ? s : "(null)";
    }
    std::wstring nextWideText(bool& isNull) override {
        const wchar_t* s = va_arg(ap_, const wchar_t*);
        isNull = !s;
        return s ? s : L"";
    }
    const void* nextPointer() override { return va_arg(ap_, const void*); }
    std::string nextObjectText() override {
        const Value* v = va_arg(ap_, const Value*);
        return v ? v->description() : "(null)";
    }

private:
    va_list ap_;
};

std::string applyWidth(std::string text, const std::string& flags, int width, int precision, bool utf8Units) {
    if (precision >= 0 && static_cast<std::size_t>(precision) < text.size()) {
        std::size_t cut = static_cast<std::size_t>(precision);
        if (utf8Units)
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;
        text.resize(cut);
    }
    if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
        std::string pad(static_cast<std::size_t>(width) - text.size(), ' ');
        text = flags.find('-') != std::string::npos ? text + pad : pad + text;
    }
    return text;
}

std::string cformat(const std::string& spec, auto value) {
    int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n < 0)
        throw FormatError("invalid conversion " + spec);
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The digits printf writes for a plain conversion of value (no flags, width or precision):
// "%lld", "%llu", "%llx", "%llX", "%llo".
void appendPlainInteger(std::string& out, std::uint64_t magnitude, bool negative, int base, bool upper) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude, base);
    (void)ec; // 22 octal digits at most
    if (negative)
        out += '-';
    std::size_t from = out.size();
    out.append(digits, end);
    if (upper)
        for (std::size_t k = from; k < out.size(); ++k)
            out[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[k])));
}

// What glibc's "%p" writes: "(nil)" for null, else "0x" and lower-case hex digits.
void appendPlainPointer(std::string& out, const void* pointer) {
    if (!pointer) {
        out += "(nil)";
        return;
    }
    out += "0x";
    appendPlainInteger(out, reinterpret_cast<std::uintptr_t>(pointer), false, 16, false);
}

// The highest argument number a format may name ("%4096$d"), glibc's own bound, and the last argument a wide
// format's width or precision may be taken from.
constexpr std::size_t kMaximumArgumentNumber = 4096;

// Where a conversion's width or precision comes from.
struct ConversionField {
    enum class From : unsigned char {
        None,     // not given
        Written,  // digits in the text: value is the number
        InTurn,   // "*": the next argument
        Numbered, // "*m$": value is the argument's number
    };
    From from = From::None;
    std::size_t value = 0;
};

// One printf conversion as written: "%" ["m$"] flags [width] ["." precision] length conversion, where a width or
// precision is digits, "*" or "*m$". Both formatters read a conversion this one way.
struct Conversion {
    enum class Fault : unsigned char {
        None,
        WidthPastBound,     // a written width past kMaximumFormatWidth
        PrecisionPastBound, // a written precision past kMaximumFormatWidth
        BadArgumentNumber,  // "m$" or "*m$" naming 0 or past kMaximumArgumentNumber, or "*" then digits with no "$"
    };
    std::size_t argument = 0; // "m$": the conversion's own argument by number; 0 when it takes the next in turn
    std::string flags;
    ConversionField width, precision;
    std::string length;
    char32_t conversion = 0; // 0 when the format ends inside the conversion
    Fault fault = Fault::None;

    bool numbered() const {
        return argument != 0 || width.from == ConversionField::From::Numbered ||
               precision.from == ConversionField::From::Numbered;
    }
};

// The flags and length modifiers a formatter knows: the narrow one its own set, the wide one the C library's.
struct ConversionDialect {
    std::string_view flags;
    std::string_view lengths;
};
constexpr ConversionDialect kNarrowDialect{"-+ #0'", "hlqLjzt"};
constexpr ConversionDialect kWideDialect{"-+ #0'I", "hlqLjzZt"};

template <class Char> bool isDigit(Char c) {
    return c >= Char('0') && c <= Char('9');
}

template <class Char> bool knows(std::string_view set, Char c) {
    return c > 0 && c < 0x80 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

// Digits at i as a number (i moves past them); false when they pass the bound.
template <class Char>
bool boundedNumber(std::basic_string_view<Char> s, std::size_t& i, std::size_t bound, std::size_t* value) {
    std::size_t n = 0;
    bool within = true;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        n = within ? n * 10 + static_cast<std::size_t>(s[i] - Char('0')) : n;
        within = within && n <= bound;
    }
    *value = n;
    return within;
}

// The width or precision at i, past bound (kMaximumFormatWidth) a fault of the given kind.
template <class Char>
void readField(std::basic_string_view<Char> s, std::size_t& i, ConversionField& field, Conversion::Fault pastBound,
               Conversion& c) {
    if (i < s.size() && s[i] == Char('*')) {
        ++i;
        if (i < s.size() && isDigit(s[i])) {
            std::size_t number = 0;
            const bool within = boundedNumber(s, i, kMaximumArgumentNumber, &number);
            if (!within || number == 0 || i >= s.size() || s[i] != Char('$')) {
                c.fault = Conversion::Fault::BadArgumentNumber;
                return;
            }
            ++i;
            field = {ConversionField::From::Numbered, number};
        } else {
            field = {ConversionField::From::InTurn, 0};
        }
    } else if (i < s.size() && isDigit(s[i])) {
        std::size_t value = 0;
        if (!boundedNumber(s, i, static_cast<std::size_t>(kMaximumFormatWidth), &value))
            c.fault = pastBound;
        field = {ConversionField::From::Written, value};
    }
}

// Reads the conversion after the "%" at i; i moves past it (to the end where the format ends inside it, or to
// where a fault was found).
template <class Char>
Conversion readConversion(std::basic_string_view<Char> s, std::size_t& i, const ConversionDialect& dialect) {
    Conversion c;
    // "%m$": the conversion's own argument by number (digits not followed by "$" are the width).
    {
        std::size_t j = i, number = 0;
        const bool within = boundedNumber(s, j, kMaximumArgumentNumber, &number);
        if (j > i && j < s.size() && s[j] == Char('$')) {
            i = j + 1;
            if (!within || number == 0) {
                c.fault = Conversion::Fault::BadArgumentNumber;
                return c;
            }
            c.argument = number;
        }
    }
    for (; i < s.size() && knows(dialect.flags, s[i]); ++i)
        c.flags += static_cast<char>(s[i]);
    readField(s, i, c.width, Conversion::Fault::WidthPastBound, c);
    if (c.fault != Conversion::Fault::None)
        return c;
    if (i < s.size() && s[i] == Char('.')) {
        ++i;
        c.precision = {ConversionField::From::Written, 0};
        readField(s, i, c.precision, Conversion::Fault::PrecisionPastBound, c);
        if (c.fault != Conversion::Fault::None)
            return c;
    }
    for (; i < s.size() && knows(dialect.lengths, s[i]); ++i)
        c.length += static_cast<char>(s[i]);
    if (i < s.size())
        c.conversion = static_cast<char32_t>(s[i++]);
    return c;
}

// What a wide printf conversion reads from the arguments, as vswprintf reads it.
enum class WideArgument : unsigned char { None, Int, LongLong, Double, LongDouble, Pointer };

// The argument a wide conversion's value takes: none for "%m" and what vswprintf does not know.
WideArgument wideArgumentOf(const Conversion& c) {
    const bool wide = c.length.find_first_not_of('h') != std::string::npos;
    switch (c.conversion) {
    case U'd':
    case U'i':
    case U'o':
    case U'u':
    case U'x':
    case U'X':
        return wide ? WideArgument::LongLong : WideArgument::Int;
    case U'e':
    case U'E':
    case U'f':
    case U'F':
    case U'g':
    case U'G':
    case U'a':
    case U'A':
        return c.length.find('L') != std::string::npos ? WideArgument::LongDouble : WideArgument::Double;
    case U'c':
    case U'C':
        return WideArgument::Int; // a wint_t is passed as an int
    case U's':
    case U'S':
    case U'p':
    case U'n':
        return WideArgument::Pointer;
    default:
        return WideArgument::None;
    }
}

// Whether vswprintf formats the wide format without a width or precision past kMaximumFormatWidth: those
// written in its text and those it takes from the arguments ("*" in turn, or "*m$" by number) alike, in
// formats whose conversions take their arguments in turn or by number ("%2$d"). Arguments are read, in order
// and by the types the conversions give them, only as far as the last one a width or precision takes. A
// format that mixes numbered and unnumbered arguments, names an argument past kMaximumArgumentNumber, gives one
// argument two types or leaves one before a taken width unnamed is refused: nothing tells how it would be read.
bool wideFormatIsBounded(const wchar_t* format, va_list args) {
    std::vector<WideArgument> types(1, WideArgument::None); // by argument number, from 1
    struct Taken {
        std::size_t argument;
        bool precision;
    };
    std::vector<Taken> taken;
    std::size_t nextInTurn = 0;
    bool byNumber = false, inTurn = false;
    const auto use = [&](std::size_t number, WideArgument type) {
        if (types.size() <= number)
            types.resize(number + 1, WideArgument::None);
        if (types[number] != WideArgument::None && types[number] != type)
            return false;
        types[number] = type;
        return true;
    };
    // The argument a field or a value takes: by number, or the next one in turn.
    const auto argumentOf = [&](std::size_t number) {
        if (number != 0) {
            byNumber = true;
            return number;
        }
        inTurn = true;
        return ++nextInTurn;
    };

    const std::wstring_view s(format);
    for (std::size_t i = 0; i < s.size();) {
        if (s[i++] != L'%')
            continue;
        if (i < s.size() && s[i] == L'%') {
            ++i;
            continue;
        }
        const Conversion c = readConversion(s, i, kWideDialect);
        if (c.fault != Conversion::Fault::None)
            return false;
        byNumber = byNumber || c.argument != 0;
        for (const auto* field : {&c.width, &c.precision}) {
            if (field->from != ConversionField::From::InTurn && field->from != ConversionField::From::Numbered)
                continue;
            const std::size_t number = argumentOf(field->from == ConversionField::From::Numbered ? field->value : 0);
            if ((byNumber && inTurn) || !use(number, WideArgument::Int))
                return false;
            taken.push_back({number, field == &c.precision});
        }
        const WideArgument type = wideArgumentOf(c);
        if (type == WideArgument::None)
            continue;
        const std::size_t number = argumentOf(c.argument);
        if (byNumber && inTurn)
            return false;
        // Past the last number a width may name, an argument taken in turn is read by vswprintf alone.
        if (number <= kMaximumArgumentNumber && !use(number, type))
            return false;
    }
    if (taken.empty())
        return true;

    std::size_t last = 0;
    for (const Taken& field : taken)
        last = std::max(last, field.argument);
    std::vector<long long> ints(last + 1, 0);
    va_list copy;
    va_copy(copy, args);
    bool known = true;
    for (std::size_t i = 1; i <= last && known; ++i) {
        switch (types[i]) {
        case WideArgument::Int:
            ints[i] = va_arg(copy, int);
            break;
        case WideArgument::LongLong:
            (void)va_arg(copy, long long);
            break;
        case WideArgument::Double:
            (void)va_arg(copy, double);
            break;
        case WideArgument::LongDouble:
            (void)va_arg(copy, long double);
            break;
        case WideArgument::Pointer:
            (void)va_arg(copy, void*);
            break;
        case WideArgument::None:
            known = false; // an argument no conversion names: its type is unknown
            break;
        }
    }
    va_end(copy);
    if (!known)
        return false;
    for (const Taken& field : taken) {
        const long long given = ints[field.argument];
        // A negative width is a "-" flag and its size; a negative precision is none.
        if (given > kMaximumFormatWidth || (!field.precision && given < -kMaximumFormatWidth))
            return false;
    }
    return true;
}

// Appends the formatted text to out.
void run(std::string& out, std::string_view fmt, ArgSource& src, VaSource* va) {
    out.reserve(out.size() + fmt.size() + 32);
    std::size_t i = 0;
    while (i < fmt.size()) {
        if (fmt[i] != '%') {
            // The literal text up to the next conversion, in one piece.
            std::size_t next = fmt.find('%', i);
            if (next == std::string_view::npos)
                next = fmt.size();
            out.append(fmt.substr(i, next - i));
            i = next;
            continue;
        }
        const std::size_t start = i++;
        if (i >= fmt.size()) {
            out += '%';
            break;
        }
        const Conversion c = readConversion(fmt, i, kNarrowDialect);
        // Arguments by number are the wide formatter's alone: such a conversion is written as it stands.
        if (c.numbered() || c.fault == Conversion::Fault::BadArgumentNumber) {
            out.append(fmt.substr(start, i - start));
            continue;
        }
        if (c.fault == Conversion::Fault::WidthPastBound)
            throw FormatError("width past " + std::to_string(kMaximumFormatWidth));
        if (c.fault == Conversion::Fault::PrecisionPastBound)
            throw FormatError("precision past " + std::to_string(kMaximumFormatWidth));
        if (c.conversion == 0) {
            out.append(fmt.substr(start));
            break;
        }
        std::string flags = c.flags;
        int width = c.width.from == ConversionField::From::Written ? static_cast<int>(c.width.value) : -1;
        int precision = c.precision.from == ConversionField::From::Written ? static_cast<int>(c.precision.value) : -1;
        if (c.width.from == ConversionField::From::InTurn) {
            if (va)
                va->length.clear();
            const std::int64_t given = src.nextSigned();
            if (given < -kMaximumFormatWidth || given > kMaximumFormatWidth)
                throw FormatError("width past " + std::to_string(kMaximumFormatWidth));
            width = static_cast<int>(given);
            if (width < 0) {
                flags += '-';
                width = -width;
            }
        }
        if (c.precision.from == ConversionField::From::InTurn) {
            if (va)
                va->length.clear();
            // A negative precision is taken as none, as printf takes it.
            const std::int64_t given = src.nextSigned();
            if (given > kMaximumFormatWidth)
                throw FormatError("precision past " + std::to_string(kMaximumFormatWidth));
            precision = given < 0 ? -1 : static_cast<int>(given);
        }
        const std::string& length = c.length;
        const char conv = static_cast<char>(c.conversion);
        if (va)
            va->length = length;
        // Without flags, width or precision, integers and pointers are written here as printf would
        // write them, without a round of snprintf.
        const bool plain = flags.empty() && width < 0 && precision < 0;
        std::string spec = "%" + flags;
        if (width >= 0)
            spec += std::to_string(width);
        if (precision >= 0) {
            spec += '.';
            spec += std::to_string(precision);
        }
        switch (conv) {
        case '%':
            out += '%';
            break;
        case '@':
            out += applyWidth(src.nextObjectText(), flags, width, precision, true);
            break;
        case 'd':
        case 'i': {
            std::int64_t v = src.nextSigned();
            if (length == "hh")
                v = static_cast<signed char>(v);
            else if (length == "h")
                v = static_cast<short>(v);
            else if (length.empty())
                v = static_cast<int>(v);
            if (plain)
                appendPlainInteger(out, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v),
                                   v < 0, 10, false);
            else
                out += cformat(spec + "lld", static_cast<long long>(v));
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            std::uint64_t v = src.nextUnsigned();
            if (length == "hh")
                v = static_cast<unsigned char>(v);
            else if (length == "h")
                v = static_cast<unsigned short>(v);
            else if (length.empty())
                v = static_cast<unsigned int>(v);
            if (plain)
                appendPlainInteger(out, v, false, conv == 'u' ? 10 : conv == 'o' ? 8 : 16, conv == 'X');
            else
                out += cformat(spec + "ll" + conv, static_cast<unsigned long long>(v));
            break;
        }
        case 'c':
        case 'C': {
            std::int64_t v = src.nextSigned();
            if (conv == 'C' || length == "l")
                out += applyWidth(text::wideToUtf8(std::wstring(1, static_cast<wchar_t>(v))), flags, width, -1, true);
            else
                out += cformat(spec + "c", static_cast<int>(static_cast<unsigned char>(v)));
            break;
        }
        case 's':
        case 'S':
            if (conv == 'S' || length == "l") {
                bool isNull = false;
                std::wstring w = src.nextWideText(isNull);
                out += applyWidth(isNull ? "(null)" : text::wideToUtf8(w), flags, width, precision, true);
            } else {
                out += applyWidth(src.nextText(), flags, width, precision, false);
            }
            break;
        case 'p':
            if (plain)
                appendPlainPointer(out, src.nextPointer());
            else
                out += cformat(spec + "p", src.nextPointer());
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == "L" && va)
                out += cformat(spec + "L" + conv, va->nextLongReal());
            else
                out += cformat(spec + conv, src.nextReal());
            break;
        default:
            // Unknown conversions are written as they stand, like the platform does.
            out.append(fmt.substr(start, i - start));
        }
    }
}

} // namespace

std::string formatArgs(std::string_view format, std::span<const FormatArg> args) {
    ListSource src(args);
    std::string out;
    run(out, format, src, nullptr);
    return out;
}

std::string formatV(const char* format, va_list args) {
    std::string out;
    appendFormatV(out, format, args);
    return out;
}

void appendFormatV(std::string& out, const char* format, va_list args) {
    if (!format)
        return;
    VaSource src(args);
    run(out, format, src, &src);
}

std::wstring formatWideBounded(std::size_t capacity, const wchar_t* format, va_list args) {
    if (!format || capacity == 0 || !wideFormatIsBounded(format, args))
        return {};
    std::vector<wchar_t> buf(std::max<std::size_t>(capacity, 256));
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = std::vswprintf(buf.data(), buf.size(), format, copy);
        va_end(copy);
        if (n >= 0) {
            std::wstring out(buf.data(), static_cast<std::size_t>(n));
            if (out.size() > capacity - 1)
                out.resize(capacity - 1);
            return out;
        }
        // vswprintf fails both on a too-small buffer and on a bad conversion; grow a bounded
        // number of times, then give up with what the capacity allows of nothing.
        if (buf.size() >= (std::size_t{1} << 24))
            return {};
        buf.resize(buf.size() * 4);
    }
}

} // namespace mac
