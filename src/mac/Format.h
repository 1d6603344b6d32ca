#pragma once
// The platform string-format syntax: printf conversions plus "%@" for an object's text.
// Arguments are checked against their conversions: a mismatch throws FormatError instead of
// reading garbage, which is what the platform does with an object argument that is not an object.

#include <cstdarg>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace mac {

class Value;

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Real, Text, Wide, Pointer, Object };

    template <typename T>
    requires(std::is_integral_v<T>) FormatArg(T v) {
        if constexpr (std::is_signed_v<T> || std::is_same_v<T, bool>) {
            kind_ = Kind::Signed;
            i_ = static_cast<std::int64_t>(v);
        } else {
            kind_ = Kind::Unsigned;
            u_ = static_cast<std::uint64_t>(v);
        }
    }
    template <typename T>
    requires(std::is_enum_v<T>) FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    FormatArg(double v) : kind_(Kind::Real), d_(v) {}
    FormatArg(float v) : kind_(Kind::Real), d_(v) {}
    FormatArg(const char* s) : kind_(Kind::Text), text_(s), textLen_(s ? std::char_traits<char>::length(s) : 0) {}
    FormatArg(char* s) : FormatArg(static_cast<const char*>(s)) {}
    FormatArg(const std::string& s) : kind_(Kind::Text), text_(s.c_str()), textLen_(s.size()) {}
    FormatArg(std::string_view s) : kind_(Kind::Text), text_(s.data()), textLen_(s.size()) {}
    FormatArg(const wchar_t* s) : kind_(Kind::Wide), wide_(s) {}
    FormatArg(wchar_t* s) : kind_(Kind::Wide), wide_(s) {}
    FormatArg(const std::wstring& s) : kind_(Kind::Wide), wide_(s.c_str()) {}
    FormatArg(const Value& v) : kind_(Kind::Object), object_(&v) {}
    FormatArg(const Value* v) : kind_(Kind::Object), object_(v) {}
    FormatArg(const void* p) : kind_(Kind::Pointer), ptr_(p) {}
    FormatArg(std::nullptr_t) : kind_(Kind::Pointer), ptr_(nullptr) {}

    Kind kind() const { return kind_; }
    std::int64_t asSigned() const;
    std::uint64_t asUnsigned() const;
    double real() const { return d_; }
    // Text of a Text argument; null when the pointer was null.
    const char* text() const { return text_; }
    std::size_t textLength() const { return textLen_; }
    const wchar_t* wide() const { return wide_; }
    const void* pointer() const { return ptr_; }
    const Value* object() const { return object_; }
    // What "%@" shows for this argument.
    std::string objectText() const;

private:
    Kind kind_;
    std::int64_t i_ = 0;
    std::uint64_t u_ = 0;
    double d_ = 0;
    const char* text_ = nullptr;
    std::size_t textLen_ = 0;
    const wchar_t* wide_ = nullptr;
    const void* ptr_ = nullptr;
    const Value* object_ = nullptr;
};

// The largest width or precision a format may give, in its text or through "*": a larger one is a format
// error (FormatError; formatLocalized answers the text as it stands), so a localized text cannot make
// printf build a string of gigabytes.
inline constexpr int kMaximumFormatWidth = 4096;

std::string formatArgs(std::string_view format, std::span<const FormatArg> args);

// A localized text used as a format (a string table's text, whose conversions a translator wrote):
// formatted through the checked path; when its conversions do not fit the arguments (a "%d" given a
// text, more conversions than arguments), the text is answered as it stands, so a missing argument
// is never read.
template <typename... Args> std::string formatLocalized(std::string_view text, const Args&... args);

// A ready C argument list; "%@" takes a const mac::Value* there.
std::string formatV(const char* format, va_list args);
// The same, appended to out (what out held stays; on a formatting failure out may hold part of it).
void appendFormatV(std::string& out, const char* format, va_list args);

template <typename... Args> std::string format(std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return formatArgs(fmt, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return formatArgs(fmt, list);
    }
}

template <typename... Args> std::string formatLocalized(std::string_view text, const Args&... args) {
    try {
        return format(text, args...);
    } catch (const FormatError&) {
        return std::string(text);
    }
}

// Wide printf formatting into a bounded buffer; output longer than capacity - 1 characters is cut
// at that length (glibc's vswprintf fails outright instead of truncating). A format with a width or
// precision past kMaximumFormatWidth formats nothing (vswprintf would pad the whole width first, seconds
// for "%999999999d", whatever the buffer): written in its text, after an argument number ("%1$999999999d")
// or taken from the arguments, in turn ("%*d") or by number ("%2$*1$d"). So does a format that mixes
// numbered and unnumbered arguments, or whose taken width follows an argument no conversion names.
std::wstring formatWideBounded(std::size_t capacity, const wchar_t* format, va_list args);

} // namespace mac
