#pragma once
// Helpers shared by the Qel tests: readable failure output for Strings and byte arrays, and short
// ways to make them from literals.

#include "qel/ByteArray.h"
#include "qel/String.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Qel {

inline void PrintTo(const String& s, std::ostream* os) {
    *os << '"' << s.ToCFString() << '"';
}

inline void PrintTo(const ByteArray& b, std::ostream* os) {
    static const char digits[] = "0123456789ABCDEF";
    *os << '[';
    for (std::int32_t i = 0; i < b.GetLength(); ++i)
        *os << (i ? " " : "") << digits[b.GetByteAt(i) >> 4] << digits[b.GetByteAt(i) & 15];
    *os << ']';
}

} // namespace Qel

namespace QelTest {

inline Qel::String S(const char* utf8) {
    return Qel::String::FromUtf8(utf8);
}

inline Qel::String U(std::u16string units) {
    return Qel::String::FromUtf16LittleEndian(units.data(), static_cast<std::int32_t>(units.size()));
}

inline std::u16string Units(const Qel::String& s) {
    return std::u16string(s.GetBuffer(), static_cast<std::size_t>(s.GetLength()));
}

inline Qel::ByteArray Bytes(std::vector<std::uint8_t> bytes) {
    return Qel::ByteArray::FromData(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

inline std::vector<std::uint8_t> ToVector(const Qel::ByteArray& b) {
    return std::vector<std::uint8_t>(b.GetData(), b.GetData() + b.GetLength());
}

inline std::vector<std::string> Texts(const std::vector<Qel::String>& parts) {
    std::vector<std::string> out;
    for (const Qel::String& part : parts)
        out.push_back(part.ToNSString());
    return out;
}

} // namespace QelTest
