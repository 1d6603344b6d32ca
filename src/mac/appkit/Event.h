#pragma once
// Input events (NSEvent stand-in): what the headless windows need to pass keystrokes to their views and
// their default button, the left mouse button and the scroll wheel to the views under the pointer.

#include <string>

#include "mac/appkit/Geometry.h"

namespace mac {

// The platform's character codes of the two keys that press a default button.
inline constexpr char kEnterCharacter = '\x03';
inline constexpr char kCarriageReturnCharacter = '\r';
// Tab walks the key-view loop forwards, back-tab (Shift-Tab) backwards.
inline constexpr char kTabCharacter = '\t';
inline constexpr char kBackTabCharacter = '\x19';
// The Shift key's modifier flag.
inline constexpr unsigned kShiftKeyMask = 1u << 17;
inline constexpr unsigned kCommandKeyMask = 1u << 20;
// Escape: the key equivalent of a Cancel button.
inline constexpr char kEscapeCharacter = '\x1b';
// The platform's function keys arrive as characters of the private-use range U+F700-U+F8FF (NSUpArrowFunctionKey
// and the rest), written here as the UTF-8 text of Event::characters. No editor inserts them.
inline constexpr const char* kUpArrowFunctionKey = "\uF700";
inline constexpr const char* kDownArrowFunctionKey = "\uF701";
inline constexpr const char* kLeftArrowFunctionKey = "\uF702";
inline constexpr const char* kRightArrowFunctionKey = "\uF703";
inline constexpr const char* kHomeFunctionKey = "\uF729";
inline constexpr const char* kEndFunctionKey = "\uF72B";
inline constexpr const char* kPageUpFunctionKey = "\uF72C";
inline constexpr const char* kPageDownFunctionKey = "\uF72D";

// Event masks (NSEventMask): one bit per event type, as nextEventMatchingMask: takes them.
inline constexpr unsigned kLeftMouseDownMask = 1u << 1;
inline constexpr unsigned kLeftMouseUpMask = 1u << 2;
inline constexpr unsigned kMouseMovedMask = 1u << 5;
inline constexpr unsigned kLeftMouseDraggedMask = 1u << 6;
inline constexpr unsigned kMouseEnteredMask = 1u << 8;
inline constexpr unsigned kMouseExitedMask = 1u << 9;
inline constexpr unsigned kKeyDownMask = 1u << 10;
inline constexpr unsigned kKeyUpMask = 1u << 11;
inline constexpr unsigned kScrollWheelMask = 1u << 22;

struct Event {
    enum class Type {
        KeyDown,
        KeyUp,
        LeftMouseDown,
        LeftMouseDragged,
        LeftMouseUp,
        ScrollWheel,
        MouseMoved,
        MouseEntered,
        MouseExited,
    };

    Type type = Type::KeyDown;
    Point location;
    unsigned modifierFlags = 0;
    double timestamp = 0.0;
    int windowNumber = 0;
    std::string characters;
    std::string charactersIgnoringModifiers;
    bool isARepeat = false;
    unsigned short keyCode = 0;
    // Scroll-wheel deltas: positive y towards the document's top, positive x towards its left edge. Whole or
    // fractional lines from a wheel; points when the deltas are precise (a trackpad).
    float scrollingDeltaX = 0.0f;
    float scrollingDeltaY = 0.0f;
    bool hasPreciseScrollingDeltas = false;
    // Mouse down and up: 2 for the second click of a double click (the display peer counts them), else 1.
    int clickCount = 1;
    // Entered and exited: the tag of the tracking rect the pointer crossed.
    int trackingNumber = 0;

    // The event's bit among the masks above.
    unsigned mask() const {
        switch (type) {
        case Type::KeyDown:
            return kKeyDownMask;
        case Type::KeyUp:
            return kKeyUpMask;
        case Type::LeftMouseDown:
            return kLeftMouseDownMask;
        case Type::LeftMouseDragged:
            return kLeftMouseDraggedMask;
        case Type::LeftMouseUp:
            return kLeftMouseUpMask;
        case Type::ScrollWheel:
            return kScrollWheelMask;
        case Type::MouseMoved:
            return kMouseMovedMask;
        case Type::MouseEntered:
            return kMouseEnteredMask;
        case Type::MouseExited:
            return kMouseExitedMask;
        }
        return 0;
    }

    // +[NSEvent keyEventWithType:location:modifierFlags:timestamp:windowNumber:context:characters:
    // charactersIgnoringModifiers:isARepeat:keyCode:]; there is no graphics context headless.
    static Event keyEventWithType(Type type, Point location, unsigned modifierFlags, double timestamp, int windowNumber,
                                  std::string characters, std::string charactersIgnoringModifiers, bool isARepeat,
                                  unsigned short keyCode) {
        Event event;
        event.type = type;
        event.location = location;
        event.modifierFlags = modifierFlags;
        event.timestamp = timestamp;
        event.windowNumber = windowNumber;
        event.characters = std::move(characters);
        event.charactersIgnoringModifiers = std::move(charactersIgnoringModifiers);
        event.isARepeat = isARepeat;
        event.keyCode = keyCode;
        return event;
    }

    // A mouse event at a location in the window's content (unflipped).
    static Event mouseEventWithType(Type type, Point location, int windowNumber) {
        Event event;
        event.type = type;
        event.location = location;
        event.windowNumber = windowNumber;
        return event;
    }

    // A scroll-wheel event with the pointer at a location in the window's content (unflipped).
    static Event scrollWheelEvent(Point location, float deltaX, float deltaY, bool precise, int windowNumber) {
        Event event = mouseEventWithType(Type::ScrollWheel, location, windowNumber);
        event.scrollingDeltaX = deltaX;
        event.scrollingDeltaY = deltaY;
        event.hasPreciseScrollingDeltas = precise;
        return event;
    }
};

} // namespace mac
