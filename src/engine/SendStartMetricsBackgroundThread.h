#pragma once
// Sends one application's metrics for one phase on a background thread. The instructions page makes
// one for the set-up's start metrics each time it is prepared, starts it and keeps no reference: the
// object owns itself from start() until its completion callback on the main thread.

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
    // The completion callback: lets the object go.
    void cleanup(BackgroundThread* thread);

    std::int32_t appId() const { return appId_; }
    std::int32_t appPhase() const { return appPhase_; }

protected:
    void run() override;

private:
    SendStartMetricsBackgroundThread() = default;

    std::int32_t appId_ = 0;
    std::int32_t appPhase_ = 0;
    std::shared_ptr<SendStartMetricsBackgroundThread> self_;
};
