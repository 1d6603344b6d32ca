#pragma once
// A markup host for tests: records every callback the toolkit makes, answers bindings, images and resource
// files from tables, and answers the yes/no questions as configured. Like the window hosts, it merges layout
// requests: with a root set, scheduled updates run one updateLayoutAll of the root on the main loop.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zinq/host/ZinqHost.h"

namespace testsupport {

class RecordingZinqHost : public ZinqHost, public std::enable_shared_from_this<RecordingZinqHost> {
public:
    struct Call {
        std::string operation; // the callback's name: "controlHit", "scheduleUpdate", "resolveBinding" ...
        std::string text;      // its text argument: binding or image name, keystroke, proposed text
        std::weak_ptr<ZinqElement> element;
    };

    RecordingZinqHost() = default;
    explicit RecordingZinqHost(std::map<std::string, std::string> bindingValues) : bindings(std::move(bindingValues)) {}

    // ZinqHost.
    std::optional<std::vector<std::string>> resourcesURLs() override;
    std::optional<std::string> imageByName(const std::string& imageId, bool isFile) override;
    std::optional<std::string> resourceFileWithName(const std::string& name) override;
    // Asked at every layout of a web browser: not recorded.
    std::optional<std::string> webFolder() override { return webFolderPath; }
    std::optional<std::string> resolveBinding(const std::string& name) override;
    void controlHit(const std::shared_ptr<ZinqElement>& element) override;
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;
    bool handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) override;
    bool canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) override;
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>& element) override;
    void scheduleUpdate() override;
    bool respondsToElementTextPropertyChanged() const override { return answersTextPropertyChanged; }
    void elementTextPropertyChanged(const std::shared_ptr<ZinqElement>& element) override;

    // The tree whose layout scheduled updates run. Owned, as a window host owns its tree.
    void setRoot(std::shared_ptr<ZinqElement> root) { root_ = std::move(root); }
    const std::shared_ptr<ZinqElement>& root() const { return root_; }

    // The recorded calls of one operation, or the names of all calls in order.
    std::vector<Call> callsOf(const std::string& operation) const;
    std::size_t count(const std::string& operation) const { return callsOf(operation).size(); }
    std::vector<std::string> operations() const;
    void clear() { calls.clear(); }

    // Answers. A value written through setBinding is noted as changed (ZinqBindingChanges), as the wizard's tables
    // note theirs: a walk outside a layout looks only at the bindings that read a noted name.
    void setBinding(const std::string& name, const std::string& value);
    std::map<std::string, std::string> bindings;
    std::optional<std::vector<std::string>> resourceLocations;
    std::map<std::string, std::string> images;
    std::map<std::string, std::string> resourceFiles;
    std::optional<std::string> webFolderPath;
    bool consumesKeystrokes = false;
    bool allowsTextChanges = true;
    bool allowsWindowClose = true;
    bool answersTextPropertyChanged = false;

    std::vector<Call> calls;
    // Layouts run by merged scheduled updates.
    int layoutsRun = 0;

private:
    void record(std::string operation, std::string text = {}, const std::shared_ptr<ZinqElement>& element = {});

    std::shared_ptr<ZinqElement> root_;
    bool updatePending_ = false;
};

} // namespace testsupport
