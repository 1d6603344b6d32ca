#pragma once
// Fonts (NSFont stand-in). For now only what the markup toolkit's defaults need: the system font size.

namespace mac {

class Font {
public:
    // The size of the standard system font in points (the platform's [NSFont systemFontSize]).
    static double systemFontSize();
};

} // namespace mac
