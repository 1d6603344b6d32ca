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

// A width or precision with one more digit; past kMaximumFormatWidth the format is refused (a text meant for a
// screen never needs more, and printf would otherwise build strings of gigabytes).
int boundedFieldDigit(int value, char digit, const char* what) {
    value = value * 10 + (digit - '0');
    if (value > kMaximumFormatWidth)
        throw FormatError(std::string(what) + " past " + std::to_string(kMaximumFormatWidth));
    return value;
}

// What a wide printf conversion reads from the arguments, as vswprintf reads it.
enum class WideArgument : unsigned char { None, Int, LongLong, Double, LongDouble, Pointer };

// The highest argument number a wide format may name ("%4096$d"), glibc's own bound, and the last argument a
// width or precision may be taken from.
constexpr std::size_t kMaximumWideArgument = 4096;

// Digits at p as a number (p moves past them); false when there are none or they pass the bound.
bool boundedWideNumber(const wchar_t*& p, std::size_t bound, std::size_t* value) {
    if (*p < L'0' || *p > L'9')
        return false;
    std::size_t n = 0;
    bool within = true;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        n = within ? n * 10 + static_cast<std::size_t>(*p - L'0') : n;
        within = within && n <= bound;
    }
    *value = n;
    return within;
}

// Whether vswprintf formats the wide format without a width or precision past kMaximumFormatWidth: those
// written in its text and those it takes from the arguments ("*" in turn, or "*m$" by number) alike, in
// formats whose conversions take their arguments in turn or by number ("%2$d"). Arguments are read, in order
// and by the types the conversions give them, only as far as the last one a width or precision takes. A
// format that mixes numbered and unnumbered arguments, names an argument past kMaximumWideArgument, gives one
// argument two types or leaves one before a taken width unnamed is refused: nothing tells how it would be read.
bool wideFormatIsBounded(const wchar_t* format, va_list args) {
    std::vector<WideArgument> types(1, WideArgument::None); // by argument number, from 1
    struct Field {
        std::size_t argument;
        bool precision;
    };
    std::vector<Field> taken;
    std::size_t nextInTurn = 0;
    bool byNumber = false, inTurn = false;
    const auto use = [&](std::size_t number, WideArgument type) {
        if (number == 0 || number > kMaximumWideArgument)
            return false;
        if (types.size() <= number)
            types.resize(number + 1, WideArgument::None);
        if (types[number] != WideArgument::None && types[number] != type)
            return false;
        types[number] = type;
        return true;
    };
    // The argument a "*" or a conversion takes: "m$" at p names it, else it is the next one in turn.
    const auto argumentAt = [&](const wchar_t*& p, std::size_t* number) {
        if (*p >= L'0' && *p <= L'9') {
            if (!boundedWideNumber(p, kMaximumWideArgument, number) || *p != L'$')
                return false;
            ++p;
            byNumber = true;
        } else {
            inTurn = true;
            *number = ++nextInTurn;
        }
        return !(byNumber && inTurn);
    };

    for (const wchar_t* p = format; *p; ++p) {
        if (*p != L'%')
            continue;
        if (*++p == L'%')
            continue;
        // "%m$": the conversion's own argument by number (digits not followed by "$" are the width).
        std::size_t own = 0;
        {
            const wchar_t* q = p;
            std::size_t n = 0;
            const bool digits = *q >= L'0' && *q <= L'9';
            const bool within = boundedWideNumber(q, kMaximumWideArgument, &n);
            if (digits && *q == L'$') {
                if (!within || n == 0)
                    return false;
                own = n;
                byNumber = true;
                p = q + 1;
            }
        }
        while (*p && std::wcschr(L"-+ #0'I", *p))
            ++p;
        std::size_t value = 0;
        if (*p == L'*') {
            std::size_t number = 0;
            if (!argumentAt(++p, &number) || !use(number, WideArgument::Int))
                return false;
            taken.push_back({number, false});
        } else if ((*p >= L'0' && *p <= L'9') && !boundedWideNumber(p, kMaximumFormatWidth, &value)) {
            return false;
        }
        if (*p == L'.') {
            if (*++p == L'*') {
                std::size_t number = 0;
                if (!argumentAt(++p, &number) || !use(number, WideArgument::Int))
                    return false;
                taken.push_back({number, true});
            } else if ((*p >= L'0' && *p <= L'9') && !boundedWideNumber(p, kMaximumFormatWidth, &value)) {
                return false;
            }
        }
        bool wide = false, longReal = false;
        for (; *p && std::wcschr(L"hlqLjzZt", *p); ++p) {
            wide = wide || *p != L'h';
            longReal = longReal || *p == L'L';
        }
        WideArgument type = WideArgument::None;
        switch (*p) {
        case L'd':
        case L'i':
        case L'o':
        case L'u':
        case L'x':
        case L'X':
            type = wide ? WideArgument::LongLong : WideArgument::Int;
            break;
        case L'e':
        case L'E':
        case L'f':
        case L'F':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            type = longReal ? WideArgument::LongDouble : WideArgument::Double;
            break;
        case L'c':
        case L'C':
            type = WideArgument::Int; // a wint_t is passed as an int
            break;
        case L's':
        case L'S':
        case L'p':
        case L'n':
            type = WideArgument::Pointer;
            break;
        case L'\0':
            --p; // the format ends inside the conversion
            continue;
        default:
            continue; // "%m" and what vswprintf does not know take no argument
        }
        std::size_t number = own;
        if (own == 0) {
            inTurn = true;
            number = ++nextInTurn;
        }
        if (byNumber && inTurn)
            return false;
        // Past the last number a width may name, an argument taken in turn is read by vswprintf alone.
        if (number <= kMaximumWideArgument && !use(number, type))
            return false;
    }
    if (taken.empty())
        return true;

    std::size_t last = 0;
    for (const Field& field : taken)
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
    for (const Field& field : taken) {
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
        std::size_t start = i++;
        if (i >= fmt.size()) {
            out += '%';
            break;
        }
        std::string flags;
        while (i < fmt.size() && std::string_view("-+ #0'").find(fmt[i]) != std::string_view::npos)
            flags += fmt[i++];
        int width = -1, precision = -1;
        if (i < fmt.size() && fmt[i] == '*') {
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
            ++i;
        } else {
            while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i])))
                width = boundedFieldDigit(width < 0 ? 0 : width, fmt[i++], "width");
        }
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            precision = 0;
            if (i < fmt.size() && fmt[i] == '*') {
                if (va)
                    va->length.clear();
                // A negative precision is taken as none, as printf takes it.
                const std::int64_t given = src.nextSigned();
                if (given > kMaximumFormatWidth)
                    throw FormatError("precision past " + std::to_string(kMaximumFormatWidth));
                precision = given < 0 ? -1 : static_cast<int>(given);
                ++i;
            } else {
                while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i])))
                    precision = boundedFieldDigit(precision, fmt[i++], "precision");
            }
        }
        std::string length;
        while (i < fmt.size() && std::string_view("hlqLjzt").find(fmt[i]) != std::string_view::npos)
            length += fmt[i++];
        if (i >= fmt.size()) {
            out.append(fmt.substr(start));
            break;
        }
        char conv = fmt[i++];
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
