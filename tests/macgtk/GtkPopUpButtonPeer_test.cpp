/*
 * Checks that a mac::PopUpButton and its GTK combo box keep the same selection, and that the
 * action fires for a user's choice but not for the program's. The fixture records the selected
 * index at each firing in chosen_.
 */
#include "macgtk/GtkPopUpButtonPeer.h"

#include "macgtk/PeerWindowFixture.h"

namespace macgtk {
namespace {

using test::iterateUntil;

class GtkPopUpButtonPeerTest : public test::PeerWindowTest {
protected:
    void SetUp() override {
        PeerWindowTest::SetUp();
        popUp_ = std::make_shared<mac::PopUpButton>(mac::Rect::make(20, 150, 160, 30));
        for (const char* title : {"English", "Deutsch", "Nederlands"})
            popUp_->addItemWithTitle(title);
        // The index is read inside the action, so the model must already hold the new selection
        // when it fires.
        popUp_->setAction([this](mac::Control& sender) {
            chosen_.push_back(static_cast<mac::PopUpButton&>(sender).indexOfSelectedItem());
        });
        content()->addSubview(popUp_);
        show();
    }
    GtkComboBox* combo() const { return GTK_COMBO_BOX(widgetOf(*popUp_)); }

    std::shared_ptr<mac::PopUpButton> popUp_;
    std::vector<int> chosen_;
};

TEST_F(GtkPopUpButtonPeerTest, TheProgramsSelectionNeverFiresTheAction) {
    // Valid indexes are 0 to 2. For -1 and 7 the combo box is compared with what the model
    // reports, not with the number passed in.
    const int selections[] = {2, 0, -1, 7, 1};
    for (const int index : selections) {
        SCOPED_TRACE(index);
        popUp_->selectItemAtIndex(index);
        settle();
        EXPECT_EQ(gtk_combo_box_get_active(combo()), popUp_->indexOfSelectedItem());
    }
    popUp_->removeAllItems();
    popUp_->addItemWithTitle("Fran\xC3\xA7"
                             "ais");
    popUp_->selectItemAtIndex(0);
    settle();
    gchar* title = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo()));
    EXPECT_STREQ(title, "Fran\xC3\xA7"
                        "ais");
    g_free(title);
    EXPECT_TRUE(chosen_.empty());
}

TEST_F(GtkPopUpButtonPeerTest, AUsersChoiceFiresOnce) {
    popUp_->selectItemAtIndex(0);
    window_->makeFirstResponder(popUp_);
    ASSERT_TRUE(iterateUntil([&] { return hasFocus(*popUp_); }));
    // Down on a focused combo box chooses the next item, as a user would.
    type(XK_Down);
    ASSERT_TRUE(iterateUntil([&] { return !chosen_.empty(); }));
    // The wait above ends at the first firing; settling gives a second one time to show up before
    // the exact comparison.
    settle();
    EXPECT_EQ(chosen_, std::vector<int>{1});
    EXPECT_EQ(popUp_->indexOfSelectedItem(), 1);
    EXPECT_EQ(gtk_combo_box_get_active(combo()), 1);
}

} // namespace
} // namespace macgtk
