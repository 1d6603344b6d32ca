#pragma once
// A text field's widget: a GtkEntry (masked for a secure field). The model holds the accepted text: each change
// the user makes in the entry goes to the field (TextField::userDidEditText, so its delegate may refuse it);
// the model's own changes are shown without the entry reporting them back, so a programmatic change never
// looks like the user's. The text shows in the field's font, as every other text is drawn. The caret and selection
// follow the entry while the field is being edited.

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "mac/appkit/TextField.h"
#include "macgtk/NativeViewLayer.h"

namespace macgtk {

class GtkTextFieldPeer : public NativePeer {
public:
    explicit GtkTextFieldPeer(std::shared_ptr<mac::TextField> field);
    ~GtkTextFieldPeer() override;

    GtkWidget* widget() const override { return entry_; }
    void update() override;
    void takeFocus() override;

    // The entry's horizontal alignment for the field's alignment and writing direction (0 left, 1 right).
    static float xalign(mac::TextAlignment alignment, mac::WritingDirection direction);

private:
    static void onChanged(GtkEditable*, gpointer self);
    static void onSelectionMoved(GObject*, GParamSpec*, gpointer self);
    mac::TextRange entrySelection() const;

    std::weak_ptr<mac::TextField> field_;
    GtkWidget* entry_;
    bool updating_ = false;
    // The font the entry's text is shown in.
    std::optional<mac::Font> shownFont_;
};

} // namespace macgtk
