#include "mac/appkit/Cursor.h"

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
    return "arrowCursor";
}

} // namespace mac
