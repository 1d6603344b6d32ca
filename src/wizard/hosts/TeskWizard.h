#pragma once
// The wizard window: a frame markup file (a window element with the content area "DialogContent", the button
// row "DialogButtons" and the sheets' "PopupContainer") joined with a content file whose children are the
// pages' panes and the buttons. One pane shows at a time; the others stay in the tree collapsed. Layout
// requests made during one event give one layout pass after it, and none while a page that is being left
// holds them back.
//
// It hosts its element tree and passes every host call on to its client host (the wizard controller, or an
// application window such as the licence window). The client host is held weakly: the controller owns its
// window, not the other way round. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/appkit/Geometry.h"
#include "wizard/state/WizardPageHosts.h"
#include "zinq/host/ZinqHost.h"

class ZinqElement;
class ZinqParser;
namespace mac {
class Window;
}

namespace wizard {

class TeskWizard : public ZinqHost, public WizardPageWindow, public std::enable_shared_from_this<TeskWizard> {
public:
    // Loads the frame, the content (when given) and the additional content files (each an "OverlapPanel"
    // whose children are further panes; any other file adds nothing), all with one parser.
    static std::shared_ptr<TeskWizard> teskWizardWithFrame(const std::string& frameUrl,
                                                           const std::optional<std::string>& contentUrl,
                                                           const std::vector<std::string>& additionalContentUrls,
                                                           const std::shared_ptr<ZinqHost>& host);
    TeskWizard() = default;
    ~TeskWizard() override;
    TeskWizard(const TeskWizard&) = delete;
    TeskWizard& operator=(const TeskWizard&) = delete;

    // Replaces the content: empties the content area, the button row and the popup container, loads the file
    // (with a new parser when none is given) and shares its children out. Answers the content root.
    std::shared_ptr<ZinqElement> loadContent(const std::string& contentUrl,
                                             std::shared_ptr<ZinqParser> parser = nullptr);

    const std::shared_ptr<ZinqElement>& rootElement() const { return windowElement_; }
    std::shared_ptr<mac::Window> window() const;
    std::shared_ptr<ZinqElement> contentPanel() const { return contentPanel_.lock(); }
    std::shared_ptr<ZinqElement> buttonsPanel() const { return buttonsPanel_.lock(); }
    // The button row's "NextButton", else its "ActionButton".
    std::shared_ptr<ZinqElement> actionButton() const;
    std::shared_ptr<ZinqElement> backButton() const;
    std::shared_ptr<ZinqElement> buttonWithId(const std::string& buttonId) const;

    // A layout pass now, then the window is made key and ordered front (centred first, on the screen windows are
    // placed on). Once shown centred, a layout that changes the window's size keeps it centred where it was placed
    // (or where it was moved to since), moved in as far as it must to stay wholly on that screen.
    void showWindow();
    void showWindowCentered();
    // Lays every pane out in turn and makes the largest pane's size the content area's least size, so that every
    // page shows in a window of one size; the pane shown before is shown again. Once per window (per language).
    void fitContentToLargestPane();
    void hideAllPanes() { showPaneWithId(std::nullopt); }

    std::shared_ptr<ZinqElement> findElementWithId(const std::string& elementId) const;
    // Every child of element gets "Visible" "true" when its Id is elementId, else "false".
    void hideAllBut(const std::string& elementId, const std::shared_ptr<ZinqElement>& element);
    void collapseZinqElementWithPath(const std::vector<std::string>& path);
    void expandZinqElementWithPath(const std::vector<std::string>& path);
    void hideZinqElementWithPath(const std::vector<std::string>& path);
    void showZinqElementWithPath(const std::vector<std::string>& path);
    void setZinqProperty(const std::optional<std::string>& value, const std::string& name,
                         const std::vector<std::string>& path);

    // The pending update now: a layout pass, or after binding changes alone that keep every size, the change
    // handling of the changed bindings only. A control that had the keyboard focus and can no longer take it (it was
    // disabled or hidden, or left the window: Back on the first page) passes it to the default button shown and
    // enabled, else to the window itself; not while a sheet is attached.
    void updateZinqNow();
    // Layout passes run so far (by updateZinqNow and the show methods).
    int layoutPasses() const { return layoutPasses_; }
    bool isUpdateScheduled() const { return updateScheduled_; }

    // The window hidden, the tree and the client host let go, the panels forgotten.
    void invalidate();

    // WizardPageWindow.
    void scheduleUpdate() override;
    void scheduleBindingsUpdate() override;
    std::shared_ptr<ZinqElement> findElementWithPath(const std::vector<std::string>& idPath) override;
    void commitInputControls() override;
    void setDeferUpdate(bool defer) override { deferUpdates_ = defer; }
    // The matching pane (the last, when several match) is shown, every other collapsed; deferral ends and a
    // layout pass is scheduled.
    void showPaneWithId(const std::optional<std::string>& paneId) override;
    std::shared_ptr<ZinqHost> zinqHost() override { return shared_from_this(); }
    // A new parser whose host is this wizard.
    std::shared_ptr<ZinqParser> zinqParser();

    // ZinqHost: forwarded to the client host (defaults without one).
    std::optional<std::vector<std::string>> resourcesURLs() override;
    std::optional<std::string> imageByName(const std::string& imageId, bool isFile) override;
    std::optional<std::string> resourceFileWithName(const std::string& name) override;
    std::optional<std::string> resolveBinding(const std::string& name) override;
    void controlHit(const std::shared_ptr<ZinqElement>& element) override;
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;
    bool handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) override;
    bool canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) override;
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>& element) override;

private:
    void loadAdditionalContent(const std::string& url, ZinqParser& parser);
    // A layout pass; when it changes the shown window's size from the frame before (its frame now, unless given), the
    // window is put back around the centre it keeps.
    void layOutKeepingCentre(std::optional<mac::Rect> before);
    // After a layout changed the shown window's size (its frame before is given): back around its centre.
    void keepPlacedCentre(mac::Window& shown, mac::Rect before);
    void passFocusOnFromClosedControl();
    std::shared_ptr<ZinqElement> elementAtPath(const std::vector<std::string>& path) const;

    std::shared_ptr<ZinqElement> windowElement_;
    std::weak_ptr<ZinqHost> host_;
    std::weak_ptr<ZinqElement> contentPanel_;
    std::weak_ptr<ZinqElement> buttonsPanel_;
    bool updateScheduled_ = false;
    // Something other than binding values asked for the pending update (every update lays out but those).
    bool layoutNeeded_ = true;
    bool deferUpdates_ = false;
    int layoutPasses_ = 0;
    // The centre the shown window keeps when a layout changes its size, and the frame it was given then (a window
    // found elsewhere was moved since, and keeps its new centre).
    std::optional<mac::Point> placedCentre_;
    std::optional<mac::Rect> placedFrame_;
};

// Shared by the window hosts: hiding and showing a pane as the wizard and the review tool do.
void hidePane(const std::shared_ptr<ZinqElement>& pane);
void showPane(const std::shared_ptr<ZinqElement>& pane);
// Schedules fn once on the main loop after the current event, in every common mode (sheets run modally);
// owner groups the request for cancelling.
void performAfterCurrentEvent(const void* owner, std::function<void()> fn);
void cancelPerformsOf(const void* owner);
class ResourceLoader;
// An image by its id through the loader, else by the id lower-cased; none without a loader.
std::optional<std::string> imageUrlForName(ResourceLoader* loader, const std::string& imageId);

} // namespace wizard
