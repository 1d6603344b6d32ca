#pragma once
// Sheets: a modal panel built from a markup file around a content file (with an optional nine-grid background
// and the text style and paddings of a template file), attached to the window of an element beneath, whose
// tree is disabled and covered by its "PopupLayer" meanwhile. The content root's "LayoutDirection" is the whole
// sheet's, its button row's too; its "EscapeKeyAction" names the button Escape clicks. A control with a "KnownButton"
// value closes it, with notifications that carry that value; the sheet can be shown again after.
//
// EasyTeskSheet is the one-call form pages use: the named file, the standard template ("TeskDialogFrame.zinq")
// and background ("popup_mac.png"); every button closes it with "Close" and the callback gets the button.
//
// Client hosts are held weakly (an EasyTeskSheet owns its sheet and is its host). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zinq/host/ZinqHost.h"

class ZinqParser;
namespace mac {
class Panel;
class Window;
} // namespace mac

namespace wizard {

class ResourceLoader;
class WizardState;

inline constexpr const char* kTeskSheetDidFinishShowingNotification = "TeskSheetDidFinishShowingNotification";
inline constexpr const char* kTeskSheetWillCloseNotification = "TeskSheetWillCloseNotification";
inline constexpr const char* kTeskSheetDidCloseWithKnownButtonNotification =
    "TeskSheetDidCloseWithKnownButtonNotification";
// The user information key of the close notifications; the object of all three is the TeskSheet*.
inline constexpr const char* kTeskSheetKnownButtonKey = "KnownButton";

class TeskSheet : public ZinqHost, public std::enable_shared_from_this<TeskSheet> {
public:
    static std::shared_ptr<TeskSheet> sheetWithContent(const std::string& contentUrl,
                                                       const std::optional<std::string>& templateUrl,
                                                       const std::optional<std::string>& backgroundUrl,
                                                       const std::shared_ptr<ZinqHost>& host,
                                                       const std::shared_ptr<ZinqElement>& elementToDisable,
                                                       std::shared_ptr<ZinqParser> parser = nullptr);
    TeskSheet() = default;
    ~TeskSheet() override;

    void show();
    // Orders the panel out and enables the window beneath; the sheet stays attached.
    void hide();
    void forceKnownButtonHit(const std::string& knownButton);
    const std::shared_ptr<ZinqElement>& rootElement() const { return sheetElement_; }
    std::shared_ptr<mac::Window> window() const;
    bool isAttached() const { return loaded_; }
    // Ends the sheet when still attached, orders the panel out, lets go of the tree and the client host.
    void invalidate();
    void updateZinqNow();
    int layoutPasses() const { return layoutPasses_; }

    // ZinqHost.
    std::optional<std::vector<std::string>> resourcesURLs() override;
    std::optional<std::string> imageByName(const std::string& imageId, bool isFile) override;
    std::optional<std::string> resourceFileWithName(const std::string& name) override;
    std::optional<std::string> resolveBinding(const std::string& name) override;
    // A control with a non-empty "KnownButton" closes the sheet; any other goes to the client host.
    void controlHit(const std::shared_ptr<ZinqElement>& element) override;
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;
    bool handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) override;
    bool canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) override;
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>&) override { return true; }
    void scheduleUpdate() override;

private:
    void build(const std::string& contentUrl, const std::optional<std::string>& templateUrl,
               const std::optional<std::string>& backgroundUrl, ZinqParser& parser);
    void closeWithKnownButton(const std::string& knownButton);
    std::shared_ptr<mac::Window> parentWindow() const;
    std::shared_ptr<ZinqElement> popupLayer() const;
    void setBeneathDisabled(bool disabled);

    std::shared_ptr<ZinqElement> sheetElement_;
    std::weak_ptr<ZinqHost> clientHost_;
    std::weak_ptr<ZinqElement> disableElement_;
    std::shared_ptr<mac::Panel> sheetPanel_;
    bool updateScheduled_ = false;
    bool loaded_ = false;
    int layoutPasses_ = 0;
};

class EasyTeskSheet : public ZinqHost, public std::enable_shared_from_this<EasyTeskSheet> {
public:
    using Callback = std::function<void(const std::shared_ptr<ZinqElement>& hitButton)>;

    // The template and background of every easy sheet come from this loader (the application's).
    static void setSharedResourceLoader(std::shared_ptr<ResourceLoader> loader);
    // Shows name over the page's wizard window with the page's controller as host. An Error line and nothing
    // shown when there is no name or no such file.
    static std::shared_ptr<EasyTeskSheet> runEasyTeskSheet(const std::optional<std::string>& name, WizardState& page,
                                                           Callback callback);
    static std::shared_ptr<EasyTeskSheet> runEasyTeskSheet2(const std::optional<std::string>& name,
                                                            const std::shared_ptr<ZinqHost>& host,
                                                            const std::shared_ptr<ZinqElement>& rootElement,
                                                            Callback callback);
    // None, with an Error line, when the host knows no such file.
    static std::shared_ptr<EasyTeskSheet> create(const std::string& name, const std::shared_ptr<ZinqHost>& host,
                                                 const std::shared_ptr<ZinqElement>& rootElement, Callback callback);
    void run();
    const std::shared_ptr<TeskSheet>& sheet() const { return sheet_; }

    // ZinqHost.
    std::optional<std::vector<std::string>> resourcesURLs() override;
    std::optional<std::string> imageByName(const std::string& imageId, bool isFile) override;
    std::optional<std::string> resourceFileWithName(const std::string& name) override;
    std::optional<std::string> resolveBinding(const std::string& name) override;
    // A "Button" closes the sheet with "Close", then the callback runs (on the main thread, waited for: inline
    // when already there) and the object lets itself go; any other control goes to the host.
    void controlHit(const std::shared_ptr<ZinqElement>& element) override;
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;
    bool handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) override;
    bool canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) override;
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>& element) override;
    void scheduleUpdate() override;

private:
    std::shared_ptr<ZinqHost> zinqHost_;
    Callback callback_;
    std::shared_ptr<TeskSheet> sheet_;
    std::shared_ptr<EasyTeskSheet> keepAlive_;
};

} // namespace wizard
