#pragma once
// The markup elements "Edit" and "PasswordEdit": single-line text inputs whose Text always holds the accepted
// text. Every change the user makes passes the host's keystroke hook (one character added at the end), the
// length limit (MaxCharacters, UTF-16 units), the allowed characters, the printable-ASCII rule
// (AllowUnicodeCharacters false) and the host's approval; a refused change puts the previous Text back in the
// field. Return in the field presses the window's default button.
//
// The content view shows a plain or a masked field, by MaskCharacters; both are made at the first view update
// and swapped in place keeping the text, the caret and selection and the focus. "PasswordEdit" masks by default
// and swaps at once when MaskCharacters changes; "Edit" swaps at its next view update. HorizontalAlignment
// "Left", "Center" and "Right" align the text, mirrored in a right-to-left layout. Both fields take the element's
// font (its text style, as a label's), which also sizes the edit (sixteen "m").

#include <memory>
#include <optional>
#include <string>

#include "mac/NotificationCenter.h"
#include "mac/appkit/TextField.h"
#include "zinq/element/ZinqBaseElement.h"

class ZinqEdit : public ZinqBaseElement, public mac::TextFieldDelegate {
public:
    ~ZinqEdit() override;

    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "Edit"; }

    std::shared_ptr<mac::View> innerContentView() const override { return currentField_; }
    std::shared_ptr<mac::View> focusProxy() override { return currentField_; }
    bool isFocusable() override { return !isTrueDisabled(); }

    // A leading "~" makes a binding for every property but Text, whose run-time values stay literal.
    void setValueForProperty(const std::optional<std::string>& value, std::string_view name) override;
    using ZinqBaseElement::setValueForProperty;
    // CaretPosition answers the live caret.
    std::optional<ZinqPropertyValue> propertyWithName(std::string_view name, bool useGlobalDefault) override;
    using ZinqBaseElement::propertyWithName;

    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    bool handlePropertyChanged(std::string_view name) override;
    mac::Size desiredContentSizeWithMax(mac::Size maxSize) override;

    // The filter of the user's changes.
    void controlTextDidChange(mac::TextField& field) override;

    // The caret's place in the field being edited; 0 when it is not being edited.
    std::size_t caretPosition() const;
    // An empty selection there; false when the field is not being edited.
    bool setCaretPosition(std::size_t position);

    const std::shared_ptr<mac::TextField>& currentField() const { return currentField_; }
    const std::shared_ptr<mac::TextField>& textField() const { return textField_; }
    const std::shared_ptr<mac::TextField>& secureTextField() const { return secureTextField_; }

protected:
    // Makes the missing fields and puts the wanted one in the view.
    void ensureAppropriateTextFieldInView(const std::shared_ptr<mac::View>& view);

private:
    std::shared_ptr<mac::TextField> makeField(bool secure);
    bool rejectPossibleKeyboardChangeFrom(const std::string& oldText, const std::string& newText);
    bool rejectByAllowedCharacters(const std::string& newText);
    bool rejectByUnicode(const std::string& newText);
    void onChangedLayoutDirectionOrHorizontalAlignment();

    std::shared_ptr<mac::TextField> textField_;
    std::shared_ptr<mac::TextField> secureTextField_;
    std::shared_ptr<mac::TextField> currentField_;
    mac::Size desiredSize_;
    mac::ObserverToken frameObserver_ = 0;
};

class ZinqPasswordEdit : public ZinqEdit {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "PasswordEdit"; }
    bool handlePropertyChanged(std::string_view name) override;
};
