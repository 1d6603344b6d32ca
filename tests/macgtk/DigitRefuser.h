#pragma once
// A text field delegate that refuses text with digits by putting the last accepted text back, as an edit
// element's filter does; it counts the changes it hears.

#include <string>

#include "mac/appkit/TextField.h"

namespace macgtk::test {

class DigitRefuser : public mac::TextFieldDelegate {
public:
    void controlTextDidChange(mac::TextField& field) override {
        ++changes;
        if (field.stringValue().find_first_of("0123456789") != std::string::npos)
            field.setStringValue(accepted);
        accepted = field.stringValue();
    }
    std::string accepted;
    int changes = 0;
};

} // namespace macgtk::test
