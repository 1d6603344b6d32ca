#include "engine/SendStartMetricsBackgroundThread.h"

#include "engine/UsageMetrics.h"

void SendStartMetricsBackgroundThread::initWithAppId(std::int32_t appId, std::int32_t appPhase) {
    appId_ = appId;
    appPhase_ = appPhase;
}

void SendStartMetricsBackgroundThread::start() {
    self_ = std::static_pointer_cast<SendStartMetricsBackgroundThread>(shared_from_this());
    // The thread keeps its delegate; a delegate that does not own the object leaves the one
    // reference that cleanup() lets go, so nothing keeps the object alive after it.
    std::shared_ptr<void> delegate(std::shared_ptr<void>(), static_cast<void*>(this));
    startWithDelegate(delegate, [this](BackgroundThread* thread) { cleanup(thread); });
}

void SendStartMetricsBackgroundThread::cleanup(BackgroundThread*) {
    self_.reset();
}

void SendStartMetricsBackgroundThread::run() {
    SendMetricsForPhase(appId_, appPhase_);
}
