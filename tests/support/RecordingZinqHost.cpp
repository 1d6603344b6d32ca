/*
 * Stands in for the host of a Zinq element tree: it answers from its own maps and flags and logs
 * the requests in order, so a test sets the answers first and inspects the calls afterwards. A
 * lookup without an entry gives nullopt. Layout requests are the ones with delayed work, which
 * runs on the main loop, so that loop must run before layoutsRun grows.
 */
#include "support/RecordingZinqHost.h"

#include "mac/MainLoop.h"
#include "zinq/binding/ZinqBindingChanges.h"
#include "zinq/element/ZinqElement.h"

namespace testsupport {

void RecordingZinqHost::record(std::string operation, std::string text, const std::shared_ptr<ZinqElement>& element) {
    calls.push_back(Call{std::move(operation), std::move(text), element});
}

std::optional<std::vector<std::string>> RecordingZinqHost::resourcesURLs() {
    record("resourcesURLs");
    return resourceLocations;
}

std::optional<std::string> RecordingZinqHost::imageByName(const std::string& imageId, bool isFile) {
    // The flag shows only in the recorded name; the lookup ignores it, so both kinds share one
    // entry per id.
    record(isFile ? "imageByName:file" : "imageByName", imageId);
    const auto found = images.find(imageId);
    return found == images.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::optional<std::string> RecordingZinqHost::resourceFileWithName(const std::string& name) {
    record("resourceFileWithName", name);
    const auto found = resourceFiles.find(name);
    return found == resourceFiles.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void RecordingZinqHost::setBinding(const std::string& name, const std::string& value) {
    // The change is noted before the value is stored, and unlike a lookup it leaves no entry in
    // calls.
    ZinqBindingChanges::noteChanged(name);
    bindings[name] = value;
}

std::optional<std::string> RecordingZinqHost::resolveBinding(const std::string& name) {
    record("resolveBinding", name);
    const auto found = bindings.find(name);
    return found == bindings.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void RecordingZinqHost::controlHit(const std::shared_ptr<ZinqElement>& element) {
    record("controlHit", {}, element);
}

void RecordingZinqHost::controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    record("controlDoubleClicked", {}, element);
}

bool RecordingZinqHost::handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) {
    record("handleKeystroke", keystroke, inElement);
    return consumesKeystrokes;
}

bool RecordingZinqHost::canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) {
    record("canElement", changeTextTo, element);
    return allowsTextChanges;
}

bool RecordingZinqHost::windowElementShouldClose(const std::shared_ptr<ZinqElement>& element) {
    record("windowElementShouldClose", {}, element);
    return allowsWindowClose;
}

void RecordingZinqHost::scheduleUpdate() {
    // Recorded even when no layout follows: three requests before the loop runs leave three
    // entries but one pass.
    record("scheduleUpdate");
    if (!root_ || updatePending_)
        return;
    updatePending_ = true;
    // Held weakly: a host that is gone before the loop runs has nothing to lay out.
    std::weak_ptr<RecordingZinqHost> weakSelf = weak_from_this();
    // The host must be owned by a shared_ptr, or the weak pointer is empty and the pass never
    // happens.
    mac::MainLoop::main().performAfterDelay(0, [weakSelf] {
        const std::shared_ptr<RecordingZinqHost> self = weakSelf.lock();
        if (!self)
            return;
        // Cleared before the layout, so a request made during it queues another pass instead of
        // being dropped.
        self->updatePending_ = false;
        if (!self->root_)
            return;
        ++self->layoutsRun;
        self->root_->updateLayoutAll();
    });
}

void RecordingZinqHost::elementTextPropertyChanged(const std::shared_ptr<ZinqElement>& element) {
    record("elementTextPropertyChanged", {}, element);
}

std::vector<RecordingZinqHost::Call> RecordingZinqHost::callsOf(const std::string& operation) const {
    std::vector<Call> found;
    for (const Call& call : calls) {
        // The match is exact: asking for "imageByName" leaves out the "imageByName:file" entries.
        if (call.operation == operation)
            found.push_back(call);
    }
    return found;
}

std::vector<std::string> RecordingZinqHost::operations() const {
    std::vector<std::string> names;
    // Repeated operations stay in the list, so a test can check both order and count.
    for (const Call& call : calls)
        names.push_back(call.operation);
    return names;
}

} // namespace testsupport
