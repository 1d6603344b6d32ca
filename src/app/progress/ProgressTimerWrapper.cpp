/*
 * Connects the one shared ProgressTimer to the wizard through three small adapters, for bindings,
 * title strings and page updates. The timer calls the adapters through raw pointers, while each
 * adapter holds its wizard object weakly, so the timer does not keep the wizard alive.
 * initializeWithBindings() builds the adapters and hands them to the timer; the other calls are
 * passed straight to the timer.
 */
#include "app/progress/ProgressTimerWrapper.h"

#include "wizard/bindings/Bindings.h"
#include "wizard/resources/ResourceLoader.h"

class ProgressTimerWrapper::BindingsLink : public ProgressTimerBindings {
public:
    explicit BindingsLink(std::weak_ptr<wizard::Bindings> bindings) : bindings_(std::move(bindings)) {}
    void setBinding(const std::string& name, const std::string& value) override {
        // The lock keeps the table alive for the length of the call; if it has gone, the value is
        // dropped.
        if (auto bindings = bindings_.lock())
            bindings->setValueForBinding(value, name);
    }

private:
    std::weak_ptr<wizard::Bindings> bindings_;
};

class ProgressTimerWrapper::StringsLink : public ProgressTimerResourceLoader {
public:
    explicit StringsLink(std::weak_ptr<wizard::ResourceLoader> loader) : loader_(std::move(loader)) {}
    std::string localizedStringForID(std::int32_t stringId) override {
        auto loader = loader_.lock();
        // A negative id has to stop here: the cast below would turn -1 into 4294967295. A missing
        // loader or an unknown string gives an empty title too.
        if (!loader || stringId < 0)
            return {};
        return loader->localizedStringForID(unsigned(stringId)).value_or(std::string());
    }

private:
    std::weak_ptr<wizard::ResourceLoader> loader_;
};

class ProgressTimerWrapper::ControllerLink : public ProgressTimerWizardController {
public:
    explicit ControllerLink(std::weak_ptr<ProgressTimerWizardController> controller)
        : controller_(std::move(controller)) {}
    void scheduleCurrentStateUpdate() override {
        if (auto controller = controller_.lock())
            controller->scheduleCurrentStateUpdate();
    }

private:
    std::weak_ptr<ProgressTimerWizardController> controller_;
};

ProgressTimerWrapper& ProgressTimerWrapper::progressTimer() {
    // Made with new and not deleted, so it is not destroyed at program exit, when objects it uses
    // might already be gone.
    static ProgressTimerWrapper* shared = new ProgressTimerWrapper();
    return *shared;
}

ProgressTimerWrapper::ProgressTimerWrapper() = default;
ProgressTimerWrapper::~ProgressTimerWrapper() = default;

void ProgressTimerWrapper::initializeWithBindings(std::shared_ptr<wizard::Bindings> bindings,
                                                  std::shared_ptr<wizard::ResourceLoader> resourceLoader,
                                                  std::shared_ptr<ProgressTimerWizardController> wizardController,
                                                  std::function<void()> callback, unsigned long refreshRateMS) {
    // The timer keeps pointers to the links: it lets go of the old ones before they are replaced.
    timer_.Stop();
    bindings_ = std::make_unique<BindingsLink>(bindings);
    strings_ = std::make_unique<StringsLink>(resourceLoader);
    controller_ = std::make_unique<ControllerLink>(wizardController);
    // The timer gets plain pointers, so the links must stay in the members above until the next
    // Stop(). The callback is moved in and belongs to the timer from here on.
    timer_.Initialize(bindings_.get(), strings_.get(), controller_.get(), std::move(callback),
                      std::uint32_t(refreshRateMS));
}

void ProgressTimerWrapper::setRange(std::uint16_t startPercent, std::uint16_t endPercent,
                                    std::uint16_t suggestedSeconds, int titleId) {
    timer_.SetRange(startPercent, endPercent, suggestedSeconds, titleId);
}
