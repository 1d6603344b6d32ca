#pragma once
// The runs of a rich text. Ranges ("RichTextRange" and the styled "Bold", "Underline", "Italic") and links
// ("RichTextLink") are their own text with their own attributes; properties they do not set come from the rich
// text where the property inherits. The character elements ("Space", "NoBreakSpace", "LineBreak", "EmDash",
// "CopyrightMark", "RegisteredMark", "TradeMark") are one character each: inside a rich text a run of their own,
// inside any other element part of its text.

#include "zinq/element/ZinqBaseElement.h"

class ZinqRichTextRange : public ZinqBaseElement {
public:
    std::string elementName() const override { return "RichTextRange"; }
};

class ZinqBold : public ZinqRichTextRange {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "Bold"; }
};

class ZinqUnderline : public ZinqRichTextRange {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "Underline"; }
};

class ZinqItalic : public ZinqRichTextRange {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "Italic"; }
};

class ZinqRichTextLink : public ZinqBaseElement {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "RichTextLink"; }
};

// One character element: its markup name and its character (UTF-8).
class ZinqCharacterElement : public ZinqBaseElement {
public:
    ZinqCharacterElement(const char* name, const char* character) : name_(name), character_(character) {}
    std::string elementName() const override { return name_; }
    bool isCharacterElement() const override { return true; }
    std::string text() override { return character_; }

private:
    const char* name_;
    const char* character_;
};

class ZinqSpace : public ZinqCharacterElement {
public:
    ZinqSpace() : ZinqCharacterElement("Space", " ") {}
};

class ZinqNoBreakSpace : public ZinqCharacterElement {
public:
    ZinqNoBreakSpace() : ZinqCharacterElement("NoBreakSpace", "\u00A0") {}
};

class ZinqLineBreak : public ZinqCharacterElement {
public:
    ZinqLineBreak() : ZinqCharacterElement("LineBreak", "\n") {}
};

class ZinqEmDash : public ZinqCharacterElement {
public:
    ZinqEmDash() : ZinqCharacterElement("EmDash", "\u2014") {}
};

class ZinqCopyrightMark : public ZinqCharacterElement {
public:
    ZinqCopyrightMark() : ZinqCharacterElement("CopyrightMark", "\u00A9") {}
};

class ZinqRegisteredMark : public ZinqCharacterElement {
public:
    ZinqRegisteredMark() : ZinqCharacterElement("RegisteredMark", "\u00AE") {}
};

class ZinqTradeMark : public ZinqCharacterElement {
public:
    ZinqTradeMark() : ZinqCharacterElement("TradeMark", "\u2122") {}
};
