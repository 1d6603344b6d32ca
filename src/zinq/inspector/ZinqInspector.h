#pragma once
// A developer's window docked to the right edge of an application window, showing one element of that window's
// tree in four sections of name/value rows: Identifiers (the ancestors, 1 the parent), Children, Coordinates
// and Properties (the loaded ones, or with Display All every property name of the table, values only for the
// loaded ones). A value of the Properties section can be edited: the element gets it as markup would give it
// (a "~" text becomes a binding). In inspecting mode the element under the mouse becomes the inspected one.
//
// The inspector follows its main window when either is moved or resized, and closes with it. Rows are sorted
// by compareNatural ("item 2" before "item 10", letters without regard to case). The window shows the "Inspect"
// button (the inspecting mode, on while pressed in) over the sections, headers over two-column tables in a
// scroll view, with the "Display All" check box at the right end of the Properties header; a double click on a
// property's value edits it. The inspected element is outlined in its window by a thin box titled with its
// element name. The Coordinates rows and the box follow every layout pass of the inspected element's tree.
//
// Roots shown in a sheet are found through a process-wide registry of roots (addZinq); it holds them weakly, so
// a registered tree still goes away with its owner.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mac/NotificationCenter.h"
#include "mac/appkit/Geometry.h"

namespace mac {
class AttributedTextView;
class Box;
class Button;
class ScrollView;
class TableView;
class View;
class Window;
} // namespace mac
class ZinqElement;

class ZinqInspector : public std::enable_shared_from_this<ZinqInspector> {
public:
    enum class Section { Identifiers, Children, Coordinates, Properties };
    enum class Column { Name, Value };

    // The window (content 100, 100, 300 x 600, titled and resizable) docked to the main window, showing the root.
    static std::shared_ptr<ZinqInspector> inspectorWithZinq(const std::shared_ptr<ZinqElement>& root,
                                                            const std::shared_ptr<mac::Window>& mainWindow);
    ZinqInspector();
    ~ZinqInspector();
    ZinqInspector(const ZinqInspector&) = delete;
    ZinqInspector& operator=(const ZinqInspector&) = delete;

    const std::shared_ptr<mac::Window>& window() const { return window_; }
    void setZinq(const std::shared_ptr<ZinqElement>& root);
    void attachTo(const std::shared_ptr<mac::Window>& mainWindow);
    std::shared_ptr<ZinqElement> inspectedElement() const { return element_; }
    void setInspectedElement(const std::shared_ptr<ZinqElement>& element);

    bool isInspecting() const { return inspecting_; }
    void toggleInspecting();
    // The "Display All" check box's state.
    bool displaysAll() const;
    void setDisplaysAll(bool displayAll);
    const std::shared_ptr<mac::Button>& inspectButton() const { return inspectButton_; }
    const std::shared_ptr<mac::Button>& showAllButton() const { return showAllButton_; }
    // The box around the inspected element in its window; hidden (or none yet) while nothing is inspected.
    const std::shared_ptr<mac::Box>& fakeBorder() const { return fakeBorder_; }

    // The roots searched for the one shown in a sheet of the main window (main thread only).
    static void addZinq(const std::shared_ptr<ZinqElement>& root);
    static void removeZinq(const std::shared_ptr<ZinqElement>& root);
    static std::vector<std::shared_ptr<ZinqElement>> zinqEnumerator();
    // The root under the mouse in inspecting mode: the main root, or a registered root shown in the main window's
    // sheet.
    std::shared_ptr<ZinqElement> attachedRoot() const { return attachedRoot_ ? attachedRoot_ : root_; }

    // Every name constant of the toolkit's property table but CaretPosition (187 names, sorted); the four
    // border colours that are typed but have no constant are not among them.
    static const std::vector<std::string>& allProperties();
    // Natural order, case-insensitive: negative, 0 or positive.
    static int compareNatural(const std::string& a, const std::string& b);

    // Table data.
    std::string headerText(Section section) const;
    std::size_t numberOfRows(Section section) const;
    std::vector<std::string> rowNames(Section section) const;
    std::string objectValue(Section section, Column column, std::size_t row) const;
    // Properties only: the element gets the text for the property shown in the row.
    void setObjectValue(Section section, std::size_t row, const std::string& text);
    // Identifiers: row r inspects the ancestor r + 1 levels up; Children: the child at r.
    void selectRow(Section section, std::size_t row);

    void updateElement();
    // Lays the window out: the sections top to bottom, each a header over its two-column table (the "Name"
    // column 85 wide, "Value" the rest; only the Properties values are editable).
    void updateViews();
    const std::shared_ptr<mac::TableView>& table(Section section) const { return tables_[static_cast<int>(section)]; }
    // Docks to the main window's right edge, as tall as it.
    void updatePosition();
    // Inspecting mode: the element under a point of the inspector window (the window's own coordinates). The
    // pointer's moves over any of the program's windows come here, as they come to the key window.
    void mouseMoved(mac::Point locationInInspectorWindow);
    // The deepest, last-drawn visible element containing a point of the window's content; elements without views
    // are passed through.
    static std::shared_ptr<ZinqElement> findTopMostElementIn(const std::shared_ptr<ZinqElement>& element,
                                                             mac::Point windowPoint);

private:
    void updateIdentifiers();
    void updateCoordinates();
    void updateLoadedProperties();
    void setBorderAroundElement(const std::shared_ptr<ZinqElement>& element);
    // A layout pass moved views: the Coordinates rows and the box are made again.
    void layoutDidUpdate();
    // The attached root for the main window's sheet (or its absence).
    void chooseAttachedRoot();

    std::shared_ptr<mac::Window> window_;
    std::shared_ptr<ZinqElement> root_;
    std::shared_ptr<ZinqElement> element_;
    std::shared_ptr<ZinqElement> attachedRoot_;
    std::shared_ptr<mac::Window> mainWindow_;
    std::map<Section, std::map<std::string, std::string>> data_;
    std::string identifiersHeader_;
    bool inspecting_ = false;
    std::vector<mac::ObserverToken> observers_;
    int mouseMonitor_ = 0;
    std::shared_ptr<mac::ScrollView> scrollView_;
    std::shared_ptr<mac::View> documentView_;
    std::shared_ptr<mac::AttributedTextView> headers_[4];
    std::shared_ptr<mac::TableView> tables_[4];
    std::vector<std::shared_ptr<void>> tableSources_;
    std::shared_ptr<mac::Button> inspectButton_;
    std::shared_ptr<mac::Button> showAllButton_;
    std::shared_ptr<mac::Box> fakeBorder_;
};
