#pragma once
// The developer's Test menu: every screen of the review file reachable by name ("Navigate"), Back and
// Forward through them in that order (wrapping), pseudo-localized texts, the panels' outlines, the theme
// controls, the element inspector of the window in front, and the Mainstream / Expert switch. The screens
// show in the screen-review tool's own window. Nothing in the application builds this menu unless asked
// (initTest). Main thread only.

#include "mac/appkit/Application.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ZinqInspector;
namespace mac {
class Window;
}
namespace wizard {
class ResourceLoader;
class ShowAllScreensController;
class WizardController;
} // namespace wizard

class HSTestMenu : public std::enable_shared_from_this<HSTestMenu> {
public:
    // The review tool from the loader's "showall.xml" with "VizIduzUvuri.prc" as its resources; without the
    // review file the menu has no screens to navigate.
    HSTestMenu(std::shared_ptr<wizard::ResourceLoader> loader, std::weak_ptr<wizard::WizardController> wizard);
    ~HSTestMenu();

    // The "Test" menu; Expert is applied once as it is built.
    std::shared_ptr<mac::Menu> makeMenu();

    void testNavigateToState(int tag);
    void testBack();
    void testForward();
    void testPseudoLocalization(int tag);
    void testDrawPanels();
    void testTemplateZinq();
    void testInspect();
    void testForceMainstream();
    void testForceExpert();

    const std::shared_ptr<wizard::ShowAllScreensController>& reviewTool() const { return review_; }
    int stateIndex() const { return stateIndex_; }
    // The inspector made for a window, or none.
    std::shared_ptr<ZinqInspector> inspectorFor(const mac::Window* window) const {
        const auto found = inspectorMap_.find(window);
        return found == inspectorMap_.end() ? nullptr : found->second;
    }
    // The (group, page) a Navigate item's tag shows.
    const std::map<int, std::pair<std::string, std::string>>& stateMap() const { return stateMap_; }

private:
    void navigateTo(int tag);
    void refreshMarks();
    std::shared_ptr<mac::Window> reviewWindow() const;
    std::shared_ptr<mac::Window> wizardWindow() const;

    std::shared_ptr<wizard::ShowAllScreensController> review_;
    std::weak_ptr<wizard::WizardController> wizard_;
    std::map<int, std::pair<std::string, std::string>> stateMap_;
    std::map<const mac::Window*, std::shared_ptr<ZinqInspector>> inspectorMap_;
    int stateIndex_ = 0;
    std::shared_ptr<mac::Menu> navigateMenu_;
    std::shared_ptr<mac::Menu> pseudoMenu_;
    std::shared_ptr<mac::MenuItem> drawPanelsItem_;
    std::shared_ptr<mac::MenuItem> mainstreamItem_;
    std::shared_ptr<mac::MenuItem> expertItem_;
};
