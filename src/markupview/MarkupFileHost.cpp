/*
 * Answers a markup tree's requests for files and binding values from one folder and a fixed map,
 * and gathers its layout requests into single passes on the main loop.
 */
#include "markupview/MarkupFileHost.h"

#include "mac/MainLoop.h"
#include "zinq/element/ZinqElement.h"

MarkupFileHost::MarkupFileHost(std::string folder, std::map<std::string, std::string> bindings)
    : folder_(std::move(folder)), bindings_(std::move(bindings)) {
    // Ends the folder in one slash so that inFolder can join by appending: "/a/b" becomes "/a/b/",
    // and an empty folder becomes "/".
    if (folder_.empty() || folder_.back() != '/')
        folder_ += '/';
}

std::optional<std::string> MarkupFileHost::inFolder(const std::string& name) const {
    // Any slash disqualifies a name, so "img/a.png" gives none even though it lies below the
    // folder.
    if (name.empty() || name.front() == '/' || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    return folder_ + name;
}

std::optional<std::string> MarkupFileHost::imageByName(const std::string& imageId, bool isFile) {
    return isFile ? inFolder(imageId) : std::nullopt;
}

std::optional<std::string> MarkupFileHost::resourceFileWithName(const std::string& name) {
    return inFolder(name);
}

std::optional<std::string> MarkupFileHost::resolveBinding(const std::string& name) {
    const auto found = bindings_.find(name);
    return found == bindings_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void MarkupFileHost::scheduleUpdate() {
    if (!root_ || updatePending_)
        return;
    updatePending_ = true;
    // Held weakly: a host that is gone before the loop runs has nothing to lay out.
    std::weak_ptr<MarkupFileHost> weakSelf = weak_from_this();
    mac::MainLoop::main().performAfterDelay(0, [weakSelf] {
        const std::shared_ptr<MarkupFileHost> self = weakSelf.lock();
        if (!self)
            return;
        // Cleared before the layout runs, so a scheduleUpdate made during it or from didUpdate_
        // queues another pass instead of being dropped.
        self->updatePending_ = false;
        if (self->root_)
            self->root_->updateLayoutAll();
        if (self->didUpdate_)
            self->didUpdate_();
    });
}
