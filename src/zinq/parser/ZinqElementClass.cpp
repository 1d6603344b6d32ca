#include "zinq/parser/ZinqElementClass.h"

#include "zinq/element/ZinqBaseElement.h"
#include "zinq/elements/ZinqBackgroundImage.h"
#include "zinq/elements/ZinqBulletedList.h"
#include "zinq/elements/ZinqButton.h"
#include "zinq/elements/ZinqColoredBlock.h"
#include "zinq/elements/ZinqComplexButton.h"
#include "zinq/elements/ZinqControl.h"
#include "zinq/elements/ZinqEdit.h"
#include "zinq/elements/ZinqGridPanel.h"
#include "zinq/elements/ZinqHyperLink.h"
#include "zinq/elements/ZinqImage.h"
#include "zinq/elements/ZinqInclude.h"
#include "zinq/elements/ZinqLines.h"
#include "zinq/elements/ZinqListBox.h"
#include "zinq/elements/ZinqProgressBar.h"
#include "zinq/elements/ZinqRichTextRuns.h"
#include "zinq/elements/ZinqRtfViewer.h"
#include "zinq/elements/ZinqScrollPanel.h"
#include "zinq/elements/ZinqText.h"
#include "zinq/elements/ZinqWebBrowser.h"
#include "zinq/elements/ZinqWindow.h"

#include <map>

namespace {

using Catalogue = std::map<std::string, ZinqElementClass, std::less<>>;

// The toolkit's own kinds; every other kind comes from the library that builds it.
Catalogue& catalogue() {
    static Catalogue classes = [] {
        Catalogue initial;
        for (ZinqElementClass elementClass : {
                 ZinqElementClass::of<ZinqColoredBlock>("ZinqColoredBlock", "ColoredBlock"),
                 ZinqElementClass::of<ZinqInclude>("ZinqInclude", "Include"),
                 ZinqElementClass::of<ZinqVerticalPanel>("ZinqVerticalPanel", "VerticalPanel"),
                 ZinqElementClass::of<ZinqHorizontalPanel>("ZinqHorizontalPanel", "HorizontalPanel"),
                 ZinqElementClass::of<ZinqOverlapPanel>("ZinqOverlapPanel", "OverlapPanel"),
                 ZinqElementClass::of<ZinqContainer>("ZinqContainer", "Container"),
                 ZinqElementClass::of<ZinqGridPanel>("ZinqGridPanel", "GridPanel"),
                 ZinqElementClass::of<ZinqRowGridPanel>("ZinqRowGridPanel", "RowGridPanel"),
                 ZinqElementClass::of<ZinqColumnGridPanel>("ZinqColumnGridPanel", "ColumnGridPanel"),
                 ZinqElementClass::of<ZinqRow>("ZinqRow", "Row"),
                 ZinqElementClass::of<ZinqColumn>("ZinqColumn", "Column"),
                 // Window roots, content kinds and lines.
                 ZinqElementClass::of<ZinqWindow>("ZinqWindow", "Window"),
                 ZinqElementClass::of<ZinqTeskWizard>("ZinqTeskWizard", "TeskWizard"),
                 ZinqElementClass::of<ZinqTeskDialog>("ZinqTeskDialog", "TeskDialog"),
                 ZinqElementClass::of<ZinqBackgroundImage>("ZinqBackgroundImage", "BackgroundImage"),
                 ZinqElementClass::of<ZinqRtfViewer>("ZinqRtfViewer", "RtfViewer"),
                 ZinqElementClass::of<ZinqWebBrowser>("ZinqWebBrowser", "WebBrowser"),
                 ZinqElementClass::of<ZinqScrollPanel>("ZinqScrollPanel", "ScrollPanel"),
                 ZinqElementClass::of<ZinqVerticalLine>("ZinqVerticalLine", "VerticalLine"),
                 ZinqElementClass::of<ZinqHorizontalLine>("ZinqHorizontalLine", "HorizontalLine"),
                 ZinqElementClass::of<ZinqImage>("ZinqImage", "Image"),
                 ZinqElementClass::of<ZinqProgressBar>("ZinqProgressBar", "ProgressBar"),
                 ZinqElementClass::of<ZinqBulletedList>("ZinqBulletedList", "BulletedList"),
                 // Text and rich text with their runs.
                 ZinqElementClass::of<ZinqText>("ZinqText", "Text"),
                 ZinqElementClass::of<ZinqRichText>("ZinqRichText", "RichText"),
                 ZinqElementClass::of<ZinqRichTextRange>("ZinqRichTextRange", "RichTextRange"),
                 ZinqElementClass::of<ZinqBold>("ZinqBold", "Bold"),
                 ZinqElementClass::of<ZinqUnderline>("ZinqUnderline", "Underline"),
                 ZinqElementClass::of<ZinqItalic>("ZinqItalic", "Italic"),
                 ZinqElementClass::of<ZinqRichTextLink>("ZinqRichTextLink", "RichTextLink"),
                 ZinqElementClass::of<ZinqSpace>("ZinqSpace", "Space"),
                 ZinqElementClass::of<ZinqNoBreakSpace>("ZinqNoBreakSpace", "NoBreakSpace"),
                 ZinqElementClass::of<ZinqLineBreak>("ZinqLineBreak", "LineBreak"),
                 ZinqElementClass::of<ZinqEmDash>("ZinqEmDash", "EmDash"),
                 ZinqElementClass::of<ZinqCopyrightMark>("ZinqCopyrightMark", "CopyrightMark"),
                 ZinqElementClass::of<ZinqRegisteredMark>("ZinqRegisteredMark", "RegisteredMark"),
                 ZinqElementClass::of<ZinqTradeMark>("ZinqTradeMark", "TradeMark"),
                 // Controls.
                 ZinqElementClass::of<ZinqButton>("ZinqButton", "Button"),
                 ZinqElementClass::of<ZinqHyperLink>("ZinqHyperLink", "HyperLink"),
                 ZinqElementClass::of<ZinqDropDown>("ZinqDropDown", "DropDown"),
                 ZinqElementClass::of<ZinqDropDownItem>("ZinqDropDownItem", "DropDownItem"),
                 ZinqElementClass::of<ZinqCheckBox>("ZinqCheckBox", "CheckBox"),
                 ZinqElementClass::of<ZinqRadioButton>("ZinqRadioButton", "RadioButton"),
                 // Edit fields and the list box.
                 ZinqElementClass::of<ZinqEdit>("ZinqEdit", "Edit"),
                 ZinqElementClass::of<ZinqPasswordEdit>("ZinqPasswordEdit", "PasswordEdit"),
                 ZinqElementClass::of<ZinqListBox>("ZinqListBox", "ListBox"),
                 ZinqElementClass::of<ZinqListBoxItem>("ZinqListBoxItem", "ListBoxItem"),
             }) {
            std::string name = elementClass.className;
            initial.emplace(std::move(name), std::move(elementClass));
        }
        return initial;
    }();
    return classes;
}

} // namespace

const ZinqElementClass& ZinqElementClass::unknownClass() {
    // An element of an unknown name keeps the base kind's class defaults but comes into being as a block, so
    // the screen still loads and shows where the element would be.
    static const ZinqElementClass unknown{"ZinqUnknown", "Unknown", [] { return std::make_shared<ZinqColoredBlock>(); },
                                          [] { return ZinqBaseElement::elementDefaults(); }};
    return unknown;
}

std::optional<ZinqElementClass> ZinqElementClasses::classNamed(std::string_view className) {
    const Catalogue& classes = catalogue();
    const auto found = classes.find(className);
    if (found == classes.end())
        return std::nullopt;
    return found->second;
}

std::optional<ZinqElementClass> ZinqElementClasses::defineClass(ZinqElementClass elementClass) {
    std::optional<ZinqElementClass> previous = undefineClass(elementClass.className);
    std::string name = elementClass.className;
    catalogue().emplace(std::move(name), std::move(elementClass));
    return previous;
}

std::optional<ZinqElementClass> ZinqElementClasses::undefineClass(std::string_view className) {
    Catalogue& classes = catalogue();
    const auto found = classes.find(className);
    if (found == classes.end())
        return std::nullopt;
    std::optional<ZinqElementClass> removed = std::move(found->second);
    classes.erase(found);
    return removed;
}
