/*
 * Compares, prints and parses four-part versions; parsing starts from the zero version and
 * overwrites only the parts whose text is valid.
 */
#include "qel/Version.h"

namespace Qel {

int Version::Compare(const Version& other) const noexcept {
    for (int i = 0; i < 4; ++i) {
        if (parts_[i] != other.parts_[i])
            return parts_[i] < other.parts_[i] ? -1 : 1;
    }
    return 0;
}

String Version::ToString() const {
    return String::Join(u'.', String::FromInteger(parts_[0]), String::FromInteger(parts_[1]),
                        String::FromInteger(parts_[2]), String::FromInteger(parts_[3]));
}

void Internal::ParseVersionParts(const String& text, std::uint16_t* parts, int count) {
    const std::vector<String> pieces = text.Split(u'.');
    // Pieces beyond count are ignored: with four parts starting at 0, "1.x.70000.4.5" gives
    // 1.0.0.4.
    for (std::size_t i = 0; i < pieces.size() && i < static_cast<std::size_t>(count); ++i) {
        std::int32_t value = 0;
        if (pieces[i].ParseInteger(&value) && value >= 0 && value <= 65535)
            parts[i] = static_cast<std::uint16_t>(value);
    }
}

Version Version::Parse(const String& text) {
    Version version;
    Internal::ParseVersionParts(text, version.parts_, 4);
    return version;
}

} // namespace Qel
