/*
 * Maps cursor kinds to platform names and keeps one current kind for the whole process, which set
 * writes and currentCursor wraps in a new Cursor.
 */
#include "mac/appkit/Cursor.h"

#include <atomic>

namespace mac {

std::string_view Cursor::name() const {
    switch (kind_) {
    case Kind::Arrow:
        return "arrowCursor";
    case Kind::PointingHand:
        return "pointingHandCursor";
    case Kind::IBeam:
        return "IBeamCursor";
    case Kind::Crosshair:
        return "crosshairCursor";
    case Kind::ResizeUp:
        return "resizeUpCursor";
    case Kind::ResizeLeftRight:
        return "resizeLeftRightCursor";
    case Kind::ResizeUpDown:
        return "resizeUpDownCursor";
    }
    // Reached only by a Kind holding none of the listed values.
    return "arrowCursor";
}

namespace {

// Atomic, so threads can set and read it without a lock; the last write wins.
std::atomic<Cursor::Kind> currentKind{Cursor::Kind::Arrow};

} // namespace

Cursor Cursor::currentCursor() {
    return Cursor(currentKind.load());
}

void Cursor::set() const {
    currentKind = kind_;
}

} // namespace mac
