#pragma once
// The host of a markup file shown on its own, as the viewer does: the file's folder is its whole world (an
// Include or an image named in the file is looked for beside it, and it is the web folder: a web browser on
// the page shows only files inside it), no binding has a value but those it is given (the page's language's
// direction), controls do nothing, and a scheduled layout runs on the main loop.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zinq/host/ZinqHost.h"

class MarkupFileHost : public ZinqHost, public std::enable_shared_from_this<MarkupFileHost> {
public:
    // folder: the Mac path of the folder that holds the file; bindings: the only values bindings have.
    explicit MarkupFileHost(std::string folder, std::map<std::string, std::string> bindings = {});

    // The tree whose layout scheduled updates run (the host owns it, as a window's host does).
    void setRoot(std::shared_ptr<ZinqElement> root) { root_ = std::move(root); }
    // Run after each scheduled layout (the window shows the new state).
    void setDidUpdate(std::function<void()> didUpdate) { didUpdate_ = std::move(didUpdate); }

    std::optional<std::vector<std::string>> resourcesURLs() override { return std::nullopt; }
    std::optional<std::string> imageByName(const std::string& imageId, bool isFile) override;
    std::optional<std::string> resourceFileWithName(const std::string& name) override;
    std::optional<std::string> webFolder() override { return folder_; }
    std::optional<std::string> resolveBinding(const std::string& name) override;
    void controlHit(const std::shared_ptr<ZinqElement>&) override {}
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>&) override {}
    bool handleKeystroke(const std::string&, const std::shared_ptr<ZinqElement>&) override { return false; }
    bool canElement(const std::shared_ptr<ZinqElement>&, const std::string&) override { return true; }
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>&) override { return true; }
    void scheduleUpdate() override;

private:
    // A name inside the folder; none for a name that would leave it.
    std::optional<std::string> inFolder(const std::string& name) const;

    std::string folder_;
    std::map<std::string, std::string> bindings_;
    std::shared_ptr<ZinqElement> root_;
    bool updatePending_ = false;
    std::function<void()> didUpdate_;
};
