/*
 * Configures and starts the setup worker, then drives the shared progress bar while it runs.
 * Preparing the page sets the flag that opens the way for worker notifications and binds the bar
 * to a timer callback; run() then hands the worker its router type, locale, resources, steps and
 * pause hook before starting the thread. A persistent flag keeps a later visit from starting it
 * again. The global Working binding tells the callback whether the bar should move.
 */
#include "app/pages/DidezezingPageState.h"

#include "app/progress/ProgressTimerWrapper.h"
#include "engine/HotspotModels.h"
#include "platform/setup/HSSettings.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerSetupSteps.h"
#include "setup/worker/answers/PageProtocol.h"
#include "text/Utf8.h"

#include <mutex>

namespace {

constexpr std::uint32_t kProgressRefreshMs = 100;

// Guards the shared factory, which setStepsFactory writes and run() reads.
std::mutex gStepsFactoryLock;
DidezezingPageState::StepsFactory& stepsFactory() {
    static DidezezingPageState::StepsFactory factory;
    return factory;
}

} // namespace

// The bar asks for page updates through this; the wrapper holds it weakly.
class DidezezingPageState::PageUpdater : public ProgressTimerWizardController {
public:
    explicit PageUpdater(std::weak_ptr<wizard::WizardState> page) : page_(std::move(page)) {}
    // The bar's ticks change binding values only.
    void scheduleCurrentStateUpdate() override {
        // If the page or its window is gone, the request is dropped.
        const std::shared_ptr<wizard::WizardState> page = page_.lock();
        if (const auto window = page ? page->teskWizard() : nullptr)
            window->scheduleBindingsUpdate();
    }

private:
    std::weak_ptr<wizard::WizardState> page_;
};

DidezezingPageState::~DidezezingPageState() = default;

void DidezezingPageState::setStepsFactory(StepsFactory factory) {
    std::lock_guard<std::mutex> hold(gStepsFactoryLock);
    stepsFactory() = std::move(factory);
}

void DidezezingPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    // From here on the worker's questions and its end reach the pages.
    setPersistentValue(mac::Value(true), kUserClickedNextOnFirstPageKey);
    initializeUI();
}

void DidezezingPageState::initializeUI() {
    SetupWizardState::initializeUI();
    std::shared_ptr<HSSettings> sibling = HSSettings::siblingSettings();
    // Without sibling settings the router counts as not set up, so Back stays enabled.
    setValueForBinding(BindingSwitch(!(sibling && sibling->isAlreadySetUp())), "BackButtonEnabled");
    setValueForBinding(BindingSwitch(false), "NextButtonEnabled");
    // The page owns the updater, because the bar's weak reference would not keep it alive. Later
    // calls reuse the same one.
    if (!updater_)
        updater_ = std::make_shared<PageUpdater>(weak_from_this());
    // The callback holds the page weakly, so the shared timer does not prolong its life, and a
    // tick after its end does nothing.
    std::weak_ptr<wizard::WizardState> weakSelf = weak_from_this();
    ProgressTimerWrapper::progressTimer().initializeWithBindings(
        bindings() ? bindings()->parent() : nullptr, resourceLoader(), updater_,
        [weakSelf] {
            if (auto self = std::dynamic_pointer_cast<DidezezingPageState>(weakSelf.lock()))
                self->timerCallback();
        },
        kProgressRefreshMs);
}

void DidezezingPageState::run() {
    SetupWizardState::run();
    // Everything below belongs to a single start; on a return visit the worker keeps the settings
    // it was given.
    if (persistentFlag(kHaveStartedVazavevAduroroThreadKey))
        return;
    std::shared_ptr<VazavevAduroroThreadObject> current = worker();
    const std::wstring routerType = text::utf8ToWide(globalBinding("RouterType").value_or(std::string()));
    current->setExpectedRouterType(ParseRouterTypeName(routerType.c_str()));
    if (resourceLoader())
        current->setCurrentLCID(resourceLoader()->lcid());
    current->setResourceLoader(std::dynamic_pointer_cast<::ResourceLoader>(resourceLoader()));
    // The factory is copied under the lock and called after its release, so a factory that itself
    // calls setStepsFactory cannot deadlock.
    StepsFactory factory;
    {
        std::lock_guard<std::mutex> hold(gStepsFactoryLock);
        factory = stepsFactory();
    }
    current->setSteps(factory ? factory() : std::make_shared<WorkerSetupSteps>());
    ProgressTimerWrapper& bar = ProgressTimerWrapper::progressTimer();
    // Both callbacks refer to the shared bar and not to this page, so the hook does not depend on
    // the page's lifetime.
    current->setProgressPauseHook(
        std::make_shared<answers::CallbackPauseHook>([&bar] { bar.pause(); }, [&bar] { bar.resume(); }));
    // The setters above come first, so the thread finds its steps, locale and hook in place when
    // it begins.
    current->startThread();
    setPersistentValue(mac::Value(true), kHaveStartedVazavevAduroroThreadKey);
    setGlobalBinding(BindingSwitch(true), "Working");
}

void DidezezingPageState::timerCallback() {
    // Only an explicit off value stops the bar; a Working binding that was not set yet still lets
    // it tick.
    if (globalBinding("Working") != BindingSwitch(false))
        ProgressTimerWrapper::progressTimer().tick();
}

void DidezezingPageState::handleNotification(const mac::Notification& notification) {
    // The retry limit is set before the base class handles the start notification.
    if (notification.name == kHSCThreadStarted)
        worker()->doNotRetryIndefinitely();
    SetupWizardState::handleNotification(notification);
}
