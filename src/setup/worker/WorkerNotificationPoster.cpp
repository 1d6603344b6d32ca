/*
 * Filters and delivers the worker's notifications, and stores progress data ahead of the
 * notification that announces it.
 */
#include "setup/worker/WorkerNotificationPoster.h"

#include "mac/NotificationCenter.h"
#include "mac/Value.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/WorkerNotifications.h"
#include "setup/worker/WorkerThreadDictionary.h"

void WorkerNotificationPoster::post(const std::string& name) const {
    // With both flags set "HSCProgressBar" is dropped, though postProgressRange has already stored
    // its range.
    if (dictionary_.flag(WorkerKey::kCancel) && dictionary_.flag(WorkerKey::kBack) && name != kHSCBackCancelSucceeded &&
        name != kHSCBackCancelFailed)
        return;
    mac::NotificationCenter::defaultCenter().postOnMain(name, std::any(sender_), {}, true);
}

void WorkerNotificationPoster::postProgressRange(std::uint16_t start, std::uint16_t end, std::uint16_t seconds,
                                                 std::int32_t titleId) {
    // Stored before the post, because the notification carries no data and its receivers read the
    // range from the dictionary.
    dictionary_.setObject(
        mac::Value::dictionary({{WorkerKey::kStartPercentage, static_cast<int>(start)},
                                {WorkerKey::kEndPercentage, static_cast<int>(end)},
                                {WorkerKey::kSuggestedElapsedTimeInSeconds, static_cast<int>(seconds)},
                                {WorkerKey::kTitleId, static_cast<int>(titleId)}}),
        WorkerKey::kProgressBarData);
    post(kHSCProgressBar);
}
