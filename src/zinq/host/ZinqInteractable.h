#pragma once
// Views that take the keyboard focus (text fields, buttons, list views). The responder chain asks them, and an
// element gives the initial focus only to a view that accepts it. Mixed into a mac::View subclass, these
// override the view's own responder answers.

class ZinqInteractable {
public:
    virtual ~ZinqInteractable() = default;

    virtual bool resignFirstResponder() = 0;
    virtual bool becomeFirstResponder() = 0;
    virtual bool acceptsFirstResponder() = 0;
};
