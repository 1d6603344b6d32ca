#pragma once
// Sends one application's metrics for one phase on a background thread. The instructions page makes
// one for the set-up's start metrics each time it is prepared, starts it and keeps no reference: the
// running thread and its completion keep the object alive until the callback on the main thread.

#include "services/BackgroundThread.h"

#include <cstdint>
#include <memory>

class SendStartMetricsBackgroundThread : public BackgroundThread {
public:
    static std::shared_ptr<SendStartMetricsBackgroundThread> create() {
        return std::shared_ptr<SendStartMetricsBackgroundThread>(new SendStartMetricsBackgroundThread());
    }

    void initWithAppId(std::int32_t appId, std::int32_t appPhase);
    // Starts the thread with itself as delegate and cleanup() as the callback.
    void start();
    // The completion callback; the object goes once it has run.
    void cleanup(BackgroundThread* thread);

    std::int32_t appId() const { return appId_; }
    std::int32_t appPhase() const { return appPhase_; }

protected:
    void run() override;

private:
    SendStartMetricsBackgroundThread() = default;

    std::int32_t appId_ = 0;
    std::int32_t appPhase_ = 0;
};
