#pragma once
// The one progress bar of the connecting pages, shared by the pages, the worker notifications' routing
// and the worker's pause and resume, so that all of them drive the same bar. The animation is the
// engine's ProgressTimer; this object owns it and connects it to the wizard's bindings, the
// application's resource loader (titles by string id) and the wizard controller (page updates).
// Main thread only.

#include "engine/ProgressTimer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace wizard {
class Bindings;
class ResourceLoader;
} // namespace wizard

class ProgressTimerWrapper {
public:
    // The one shared wrapper, made on first use.
    static ProgressTimerWrapper& progressTimer();

    ProgressTimerWrapper();
    ~ProgressTimerWrapper();
    ProgressTimerWrapper(const ProgressTimerWrapper&) = delete;
    ProgressTimerWrapper& operator=(const ProgressTimerWrapper&) = delete;

    // The bar writes its bindings into the table, asks the loader for titles and the controller for a
    // page update after each change; the callback runs every refresh period (the page's timer callback).
    // The three objects are held weakly: one that has gone is skipped.
    void initializeWithBindings(std::shared_ptr<wizard::Bindings> bindings,
                                std::shared_ptr<wizard::ResourceLoader> resourceLoader,
                                std::shared_ptr<ProgressTimerWizardController> wizardController,
                                std::function<void()> callback, unsigned long refreshRateMS);
    void setRange(std::uint16_t startPercent, std::uint16_t endPercent, std::uint16_t suggestedSeconds, int titleId);
    void tick() { timer_.OnTimer(); }
    void resetRange() { timer_.ResetRange(); }
    void pause() { timer_.Pause(); }
    void resume() { timer_.Resume(); }
    void stop() { timer_.Stop(); }

    const ProgressTimer& timer() const { return timer_; }

private:
    class BindingsLink;
    class StringsLink;
    class ControllerLink;

    std::unique_ptr<BindingsLink> bindings_;
    std::unique_ptr<StringsLink> strings_;
    std::unique_ptr<ControllerLink> controller_;
    // Last: destroyed (its timer invalidated) before the links it calls.
    ProgressTimer timer_;
};
