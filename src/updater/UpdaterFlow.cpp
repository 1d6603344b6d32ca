#include "updater/UpdaterFlow.h"

#include "platform/log/TeskLog.h"
#include "services/ApplicationLaunch.h"
#include "services/LicenceAgreement.h"
#include "updater/UpdaterBuild.h"

namespace {

constexpr const char* kTrue = "true";
constexpr const char* kFalse = "false";

} // namespace

std::shared_ptr<UpdaterFlow> UpdaterFlow::create(BindingSetter setBinding, EndHandler ended) {
    return std::shared_ptr<UpdaterFlow>(new UpdaterFlow(std::move(setBinding), std::move(ended)));
}

UpdaterFlow::UpdaterFlow(BindingSetter setBinding, EndHandler ended)
    : setBinding_(std::move(setBinding)), ended_(std::move(ended)) {}

void UpdaterFlow::setBinding(const char* binding, const std::string& value) {
    if (setBinding_)
        setBinding_(value, binding);
}

void UpdaterFlow::start() {
    if (page_ != Page::NotStarted)
        return;
    preparePrompt();
    if (!IsEulaHashCurrent())
        return;
    // Passed over: committed all the same.
    commitPrompt();
    runProgress();
}

void UpdaterFlow::preparePrompt() {
    page_ = Page::Prompt;
    accepted_ = false;
    setBinding("NextButtonEnabled", kFalse);
    setBinding("Working", kFalse);
    setBinding("ModelName", GetUpdaterModelName());
}

void UpdaterFlow::setLicenceAccepted(bool ticked) {
    if (page_ != Page::Prompt)
        return;
    accepted_ = ticked;
    setBinding("NextButtonEnabled", ticked ? kTrue : kFalse);
}

bool UpdaterFlow::next() {
    if (page_ != Page::Prompt || !accepted_)
        return false;
    commitPrompt();
    runProgress();
    return true;
}

void UpdaterFlow::cancel() {
    if (page_ == Page::Prompt)
        end();
}

void UpdaterFlow::commitPrompt() {
    StoreEulaHash();
}

void UpdaterFlow::runProgress() {
    page_ = Page::Progress;
    setBinding("CancelButtonCollapsed", kTrue);
    setBinding("NextButtonCollapsed", kTrue);
    setBinding("Working", kTrue);
    worker_ = std::make_shared<UpdateBackgroundThread>();
    worker_->startWithDelegate(shared_from_this(), &UpdaterFlow::updateFinished);
}

void UpdaterFlow::updateFinished(BackgroundThread*) {
    // The outcome is in the log only: the tool is launched after a failed installation too (the
    // previous version, or nothing when none is installed).
    LaunchInstalledTool();
    setBinding("Working", kFalse);
    end();
}

void UpdaterFlow::end() {
    page_ = Page::Ended;
    // Lets the installer thread go, and with it its hold on this flow.
    worker_.reset();
    if (ended_)
        ended_();
}
