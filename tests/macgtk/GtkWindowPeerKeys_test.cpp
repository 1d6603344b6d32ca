// GDK key presses as the toolkit's key events: the platform's characters of Return, keypad Enter, Tab, back-tab,
// space and the function keys, Control as the Command flag, and the repeat mark passed through.

#include "macgtk/GtkWindowPeer.h"

#include <gtest/gtest.h>

namespace {

TEST(GtkWindowPeerKeyEvents, KeysBecomeThePlatformsCharactersAndFlags) {
    const struct {
        const char* what;
        guint keyval;
        guint state;
        bool repeat;
        std::string characters;
        unsigned modifiers;
    } cases[] = {
        {"Return", GDK_KEY_Return, 0, false, "\r", 0},
        {"keypad Enter", GDK_KEY_KP_Enter, 0, false, "\x03", 0},
        {"space", GDK_KEY_space, 0, false, " ", 0},
        {"Shift-Tab", GDK_KEY_Tab, GDK_SHIFT_MASK, false, "\x19", mac::kShiftKeyMask},
        {"left arrow", GDK_KEY_Left, 0, false, mac::kLeftArrowFunctionKey, 0},
        {"right arrow", GDK_KEY_KP_Right, 0, false, mac::kRightArrowFunctionKey, 0},
        {"up arrow", GDK_KEY_Up, 0, false, mac::kUpArrowFunctionKey, 0},
        {"Control-q as Command-q", GDK_KEY_q, GDK_CONTROL_MASK, false, "q", mac::kCommandKeyMask},
        {"a held Return", GDK_KEY_Return, 0, true, "\r", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GdkEventKey key{};
        key.type = GDK_KEY_PRESS;
        key.keyval = c.keyval;
        key.state = c.state;
        const mac::Event event = macgtk::GtkWindowPeer::keyEventFromGdk(key, 7, c.repeat);
        EXPECT_EQ(event.characters, c.characters);
        EXPECT_EQ(event.modifierFlags, c.modifiers);
        EXPECT_EQ(event.isARepeat, c.repeat);
        EXPECT_EQ(event.windowNumber, 7);
    }
}

} // namespace
