/*
 * Drives a mac::TextField shown in a real window with typed keys and compares two sides after the
 * keys are handled: the model (stringValue, selectedRange, the delegate's change count) and the
 * GtkEntry that shows it. The fixture puts one field in the window and gives it a delegate. The
 * tests take focus, type or change the model, and wait with iterateUntil or settle before they
 * compare, because keys and widget updates travel through the main loop. A second fixture runs the
 * swap between plain and secure fields in both directions.
 */
#include "macgtk/GtkTextFieldPeer.h"

#include "mac/appkit/Button.h"
#include "macgtk/DigitRefuser.h"
#include "macgtk/PeerWindowFixture.h"

namespace macgtk {
namespace {

using test::iterateUntil;

using test::DigitRefuser;

class GtkTextFieldPeerTest : public test::PeerWindowTest {
protected:
    void SetUp() override {
        // Runs first because content(), used two lines down, comes from the base fixture.
        PeerWindowTest::SetUp();
        field_ = std::make_shared<mac::TextField>(mac::Rect::make(20, 150, 200, 26));
        content()->addSubview(field_);
        field_->setDelegate(delegate_);
        show();
    }
    GtkEntry* entry() const { return GTK_ENTRY(widgetOf(*field_)); }
    // GTK gives a start and an end where the model uses a start and a length, so bounds 1 and 4
    // become {1, 3}. With nothing selected GTK returns false, and the caret's position then stands
    // for an empty range, such as {2, 0}.
    mac::TextRange entrySelection() const {
        gint start = 0, end = 0;
        if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(widgetOf(*field_)), &start, &end))
            start = end = gtk_editable_get_position(GTK_EDITABLE(widgetOf(*field_)));
        return {static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
    }
    void focusField() {
        window_->makeFirstResponder(field_);
        ASSERT_TRUE(iterateUntil([&] { return hasFocus(*field_); }));
    }

    std::shared_ptr<mac::TextField> field_;
    // gtest builds a new fixture for each test, so the change count never carries over from one
    // test to the next.
    std::shared_ptr<DigitRefuser> delegate_ = std::make_shared<DigitRefuser>();
};

TEST_F(GtkTextFieldPeerTest, TypedDigitsARefusedByTheModelInTheWidgetToo) {
    focusField();
    test::typeText(peer_->gtkWindow(), "a1b");
    // Three keys give three changes: the refused digit is counted too, though it leaves no text
    // behind.
    ASSERT_TRUE(iterateUntil([&] { return delegate_->changes == 3; }));
    settle();
    EXPECT_EQ(field_->stringValue(), "ab");
    EXPECT_STREQ(gtk_entry_get_text(entry()), "ab");
    // The caret stands after the two kept letters, not at 3, where the refused digit would have
    // pushed it.
    EXPECT_EQ(field_->selectedRange(), (mac::TextRange{2, 0}));
    EXPECT_EQ(entrySelection(), (mac::TextRange{2, 0}));
}

// Passwords hold capitals, spaces and the shifted symbols: each reaches the field as typed.
TEST_F(GtkTextFieldPeerTest, EveryPrintableCharacterIsTypedAsItIs) {
    focusField();
    const std::string typed = "Pa ss!@#$%^&*()_+{}|:\"<>?~`-=[]\\;',./Zq";
    test::typeText(peer_->gtkWindow(), typed.c_str());
    ASSERT_TRUE(iterateUntil([&] { return field_->stringValue() == typed; })) << field_->stringValue();
    EXPECT_STREQ(gtk_entry_get_text(entry()), typed.c_str());
}

TEST_F(GtkTextFieldPeerTest, TheProgramsChangesShowWithoutAChangeEvent) {
    focusField();
    field_->setStringValue("hello");
    // Follows the new text, since the range needs characters to cover: {1, 3} is the "ell" of
    // "hello".
    field_->setSelectedRange({1, 3});
    settle();
    EXPECT_STREQ(gtk_entry_get_text(entry()), "hello");
    EXPECT_EQ(entrySelection(), (mac::TextRange{1, 3}));
    // Checked after settle(), so that a change echoed back late by the widget would be counted as
    // well.
    EXPECT_EQ(delegate_->changes, 0);
    // The user types over the selection (GTK reports the deletion and the insertion as two changes); the caret
    // ends after the typed letter.
    test::typeText(peer_->gtkWindow(), "x");
    // The "x" replaces "ell", leaving "h", "x" and "o".
    ASSERT_TRUE(iterateUntil([&] { return field_->stringValue() == "hxo"; })) << field_->stringValue();
    settle();
    EXPECT_GE(delegate_->changes, 1);
    EXPECT_EQ(field_->selectedRange(), (mac::TextRange{2, 0}));
}

struct SwapCase {
    const char* name;
    bool toSecure;
};

class GtkTextFieldSwapTest : public GtkTextFieldPeerTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(GtkTextFieldSwapTest, SwitchingKeepsTextSelectionAndFocus) {
    std::shared_ptr<mac::TextField> from = field_;
    // The fixture's field is plain, so the secure-to-plain case first puts a secure field in its
    // place and starts from that one.
    if (!GetParam().toSecure) {
        from = std::make_shared<mac::SecureTextField>(field_->frame());
        mac::replaceTextField(*field_, from);
    }
    std::shared_ptr<mac::TextField> to =
        GetParam().toSecure ? std::static_pointer_cast<mac::TextField>(std::make_shared<mac::SecureTextField>())
                            : std::make_shared<mac::TextField>();
    from->setDelegate(delegate_);
    // The new field gets a delegate but no text or selection, so what it shows later can only come
    // from the swap.
    to->setDelegate(delegate_);
    from->setStringValue("secret");
    window_->makeFirstResponder(from);
    from->setSelectedRange({2, 3});
    ASSERT_TRUE(iterateUntil([&] { return hasFocus(*from); }));
    settle();

    mac::replaceTextField(*from, to);
    ASSERT_TRUE(iterateUntil([&] { return hasFocus(*to); }));
    settle();
    EXPECT_EQ(widgetOf(*from), nullptr);
    GtkEntry* shown = GTK_ENTRY(widgetOf(*to));
    // An entry that hides its characters still returns its real text, so visibility and text are
    // checked apart.
    EXPECT_EQ(gtk_entry_get_visibility(shown), !GetParam().toSecure);
    EXPECT_STREQ(gtk_entry_get_text(shown), "secret");
    gint start = 0, end = 0;
    // False here would mean a bare caret. The range {2, 3} ends at 2 + 3 = 5.
    EXPECT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(shown), &start, &end));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(to->selectedRange(), (mac::TextRange{2, 3}));
    // Typing goes on in the new field, over the kept selection.
    test::typeText(peer_->gtkWindow(), "x");
    // The selected "cre" of "secret" gives way to "x": "se" + "x" + "t".
    ASSERT_TRUE(iterateUntil([&] { return to->stringValue() == "sext"; })) << to->stringValue();
}

// The name becomes part of the test's name, so gtest needs it unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GtkTextFieldSwapTest,
                         ::testing::Values(SwapCase{"PlainToSecure", true}, SwapCase{"SecureToPlain", false}),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

TEST_F(GtkTextFieldPeerTest, ReturnAndEscapeGoThroughTheWindow) {
    int actions = 0;
    field_->setAction([&](mac::Control&) { ++actions; });
    auto cancel = std::make_shared<mac::Button>(mac::Rect::make(200, 10, 80, 24));
    int cancels = 0;
    cancel->setKeyEquivalent(std::string(1, mac::kEscapeCharacter));
    cancel->setAction([&](mac::Control&) { ++cancels; });
    content()->addSubview(cancel);
    focusField();
    type(XK_Return);
    // Return is waited for before Escape is sent, so the later check that actions is still 1 shows
    // that Escape did not fire the field's action.
    ASSERT_TRUE(iterateUntil([&] { return actions == 1; }));
    type(XK_Escape);
    ASSERT_TRUE(iterateUntil([&] { return cancels == 1; }));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(delegate_->changes, 0);
    EXPECT_TRUE(hasFocus(*field_));
}

// What the user types shows in the field's font, as large as a label's text in that font is drawn, for the font it
// has from the start and for one it is given later.
TEST_F(GtkTextFieldPeerTest, TypedTextShowsInTheFieldsFontAsLabelsDo) {
    focusField();
    test::typeText(peer_->gtkWindow(), "Wireless");
    ASSERT_TRUE(iterateUntil([&] { return field_->stringValue() == "Wireless"; })) << field_->stringValue();
    for (const double size : {mac::Font::systemFontSize(), 18.0}) {
        SCOPED_TRACE(size);
        field_->setFont(mac::Font::systemFontOfSize(size));
        settle();
        mac::TextAttributes attributes;
        attributes.font = field_->font();
        const mac::Size label = mac::Backend::current().sizeOfText(mac::AttributedString("Wireless", attributes), 0);
        int width = 0, height = 0;
        // The layout belongs to the entry and is not freed here. It gives whole pixels, which is
        // why the comparisons below allow a difference of one.
        pango_layout_get_pixel_size(gtk_entry_get_layout(entry()), &width, &height);
        EXPECT_NEAR(width, label.width, 1);
        EXPECT_NEAR(height, label.height, 1);
    }
}

TEST_F(GtkTextFieldPeerTest, EnabledAlignmentAndDirectionReachTheEntry) {
    // Natural is listed with both directions because its expected value depends on them: 1.0 from
    // right to left, 0.0 from left to right.
    const struct {
        mac::TextAlignment alignment;
        mac::WritingDirection direction;
        float xalign;
        GtkTextDirection gtkDirection;
    } cases[] = {{mac::TextAlignment::Left, mac::WritingDirection::RightToLeft, 0.0f, GTK_TEXT_DIR_RTL},
                 {mac::TextAlignment::Right, mac::WritingDirection::LeftToRight, 1.0f, GTK_TEXT_DIR_LTR},
                 {mac::TextAlignment::Center, mac::WritingDirection::LeftToRight, 0.5f, GTK_TEXT_DIR_LTR},
                 {mac::TextAlignment::Natural, mac::WritingDirection::RightToLeft, 1.0f, GTK_TEXT_DIR_RTL},
                 {mac::TextAlignment::Natural, mac::WritingDirection::LeftToRight, 0.0f, GTK_TEXT_DIR_LTR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xalign);
        field_->setAlignment(c.alignment);
        field_->setBaseWritingDirection(c.direction);
        // Read with no settle() in between, so the peer has to pass alignment and direction on
        // within the setters themselves.
        EXPECT_FLOAT_EQ(gtk_entry_get_alignment(entry()), c.xalign);
        EXPECT_EQ(gtk_widget_get_direction(widgetOf(*field_)), c.gtkDirection);
    }
    field_->setEnabled(false);
    EXPECT_FALSE(gtk_widget_get_sensitive(widgetOf(*field_)));
    window_->makeFirstResponder(field_);
    EXPECT_EQ(window_->firstResponder(), nullptr) << "a disabled field takes no focus";
}

} // namespace
} // namespace macgtk
