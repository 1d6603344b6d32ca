#pragma once
// A dialog window built like the wizard's: a frame file with "DialogContent" and "DialogButtons", and a dialog
// content file (root kind "TeskDialog") whose first child is the body and whose further children are the
// buttons. "Ok" hides the window; every other host call goes to the client host (held weakly).
//
// TeskDialogCache loads named dialogs ("<name>.zinq" beside "TeskDialogFrame.zinq") on first show, keeps them
// and hosts them. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zinq/host/ZinqHost.h"

namespace mac {
class Window;
}

namespace wizard {

class Bindings;
class ResourceLoader;

class TeskDialog : public ZinqHost, public std::enable_shared_from_this<TeskDialog> {
public:
    static std::shared_ptr<TeskDialog> teskDialogWithFrame(const std::string& frameUrl, const std::string& contentUrl,
                                                           const std::shared_ptr<ZinqHost>& host);
    TeskDialog() = default;
    ~TeskDialog() override;

    const std::shared_ptr<ZinqElement>& rootElement() const { return windowElement_; }
    std::shared_ptr<mac::Window> window() const;
    void invalidate();
    void updateZinqNow();
    int layoutPasses() const { return layoutPasses_; }

    // ZinqHost.
    std::optional<std::vector<std::string>> resourcesURLs() override;
    std::optional<std::string> imageByName(const std::string& imageId, bool isFile) override;
    std::optional<std::string> resourceFileWithName(const std::string& name) override;
    std::optional<std::string> resolveBinding(const std::string& name) override;
    // "Ok" hides the window without telling the client host.
    void controlHit(const std::shared_ptr<ZinqElement>& element) override;
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;
    bool handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) override;
    bool canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) override;
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>&) override { return true; }
    void scheduleUpdate() override;

private:
    std::shared_ptr<ZinqElement> windowElement_;
    std::weak_ptr<ZinqHost> clientHost_;
    bool updateScheduled_ = false;
    int layoutPasses_ = 0;
};

class TeskDialogCache : public ZinqHost, public std::enable_shared_from_this<TeskDialogCache> {
public:
    void setResourceLoader(std::shared_ptr<ResourceLoader> loader) { resourceLoader_ = std::move(loader); }
    void setZinqResourceURLs(std::vector<std::string> urls) { zinqResourceURLs_ = std::move(urls); }
    // Another table: every name may answer otherwise (ZinqBindingChanges).
    void setBindings(std::shared_ptr<Bindings> bindings);
    // Loads the dialog when it is not cached yet and makes its window key and front; a dialog that cannot be
    // made is not cached and nothing shows. Answers the dialog.
    std::shared_ptr<TeskDialog> showTeskDialogNamed(const std::string& name);
    std::shared_ptr<TeskDialog> cachedDialog(const std::string& name) const;

    // ZinqHost of its dialogs.
    std::optional<std::vector<std::string>> resourcesURLs() override { return zinqResourceURLs_; }
    std::optional<std::string> imageByName(const std::string& imageId, bool isFile) override;
    std::optional<std::string> resourceFileWithName(const std::string& name) override;
    std::optional<std::string> resolveBinding(const std::string& name) override;
    void controlHit(const std::shared_ptr<ZinqElement>&) override {}
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>&) override {}
    bool handleKeystroke(const std::string&, const std::shared_ptr<ZinqElement>&) override { return false; }
    bool canElement(const std::shared_ptr<ZinqElement>&, const std::string&) override { return true; }
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>&) override { return true; }
    void scheduleUpdate() override {}

private:
    std::map<std::string, std::shared_ptr<TeskDialog>> dialogsByName_;
    std::shared_ptr<ResourceLoader> resourceLoader_;
    std::optional<std::vector<std::string>> zinqResourceURLs_;
    std::shared_ptr<Bindings> bindings_;
};

} // namespace wizard
