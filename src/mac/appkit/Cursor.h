#pragma once
// Mouse cursors (NSCursor stand-in): the platform's standard cursors, by kind. The headless backend only keeps
// the kind; a display backend maps each kind to its own cursor.

#include <string_view>

namespace mac {

class Cursor {
public:
    enum class Kind {
        Arrow,
        PointingHand,
        IBeam,
        Crosshair,
        ResizeUp,
        ResizeLeftRight,
        ResizeUpDown,
    };

    constexpr Cursor() = default;
    constexpr explicit Cursor(Kind kind) : kind_(kind) {}

    static constexpr Cursor arrowCursor() { return Cursor(Kind::Arrow); }
    static constexpr Cursor pointingHandCursor() { return Cursor(Kind::PointingHand); }
    static constexpr Cursor IBeamCursor() { return Cursor(Kind::IBeam); }
    static constexpr Cursor crosshairCursor() { return Cursor(Kind::Crosshair); }
    static constexpr Cursor resizeUpCursor() { return Cursor(Kind::ResizeUp); }
    static constexpr Cursor resizeLeftRightCursor() { return Cursor(Kind::ResizeLeftRight); }
    static constexpr Cursor resizeUpDownCursor() { return Cursor(Kind::ResizeUpDown); }

    // The cursor on screen (the arrow until one is set); set makes this cursor the current one.
    static Cursor currentCursor();
    void set() const;

    constexpr Kind kind() const { return kind_; }
    // The platform's class-method name of the cursor ("arrowCursor").
    std::string_view name() const;

    constexpr bool operator==(const Cursor&) const = default;

private:
    Kind kind_ = Kind::Arrow;
};

} // namespace mac
