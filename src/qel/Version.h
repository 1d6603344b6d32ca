#pragma once
// Qel::Version: a four-part version number, four unsigned 16-bit parts written as decimal numbers
// joined by dots. A plain value: copying copies the parts.

#include "qel/String.h"

#include <cstdint>

namespace Qel {

class Version {
public:
    Version() = default;
    // Each part is taken modulo 65536.
    Version(std::uint32_t part1, std::uint32_t part2, std::uint32_t part3, std::uint32_t part4) noexcept
        : parts_{static_cast<std::uint16_t>(part1), static_cast<std::uint16_t>(part2),
                 static_cast<std::uint16_t>(part3), static_cast<std::uint16_t>(part4)} {}

    std::uint16_t GetPart1() const noexcept { return parts_[0]; }
    std::uint16_t GetPart2() const noexcept { return parts_[1]; }
    std::uint16_t GetPart3() const noexcept { return parts_[2]; }
    std::uint16_t GetPart4() const noexcept { return parts_[3]; }

    bool IsZero() const noexcept { return parts_[0] == 0 && parts_[1] == 0 && parts_[2] == 0 && parts_[3] == 0; }
    // -1, 0 or 1, the parts compared in order.
    int Compare(const Version& other) const noexcept;
    bool operator==(const Version& other) const noexcept = default;
    // Always four parts: "0.0.0.0" for the zero version.
    String ToString() const;
    // Up to four dot-separated parts; a part that is not a whole number 0..65535 (no sign, no leading
    // zero, no blanks) stays 0, as do missing parts. Never fails.
    static Version Parse(const String& text);
    // The version of the application bundle ("<name>.app") that holds the path: its Info.plist's
    // "CFBundleShortVersionString" and "CFBundleVersion" joined by "." (or whichever of them there
    // is), parsed; the zero version when there is no such bundle.
    static Version FromBundleAtPath(const String& path);
    // FromBundleAtPath of the running program's location.
    static Version OfCurrentApplication();

private:
    std::uint16_t parts_[4] = {0, 0, 0, 0};
};

namespace Internal {
// Fills up to count parts from text split at "."; a piece that is not a whole number 0..65535 (no
// sign, no leading zero, no blanks) leaves its part as it was.
void ParseVersionParts(const String& text, std::uint16_t* parts, int count);
} // namespace Internal

} // namespace Qel
