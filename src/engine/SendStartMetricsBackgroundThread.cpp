#include "engine/SendStartMetricsBackgroundThread.h"

#include "engine/UsageMetrics.h"

void SendStartMetricsBackgroundThread::initWithAppId(std::int32_t appId, std::int32_t appPhase) {
    appId_ = appId;
    appPhase_ = appPhase;
}

void SendStartMetricsBackgroundThread::start() {
    // The thread and its completion hold the object (BackgroundThread) until the callback has run; a
    // delegate that does not own it adds no cycle, so a completion that never comes (the main loop gone
    // first) lets it go too.
    std::shared_ptr<void> delegate(std::shared_ptr<void>(), static_cast<void*>(this));
    startWithDelegate(delegate, [this](BackgroundThread* thread) { cleanup(thread); });
}

void SendStartMetricsBackgroundThread::cleanup(BackgroundThread*) {}

void SendStartMetricsBackgroundThread::run() {
    SendMetricsForPhase(appId_, appPhase_);
}
