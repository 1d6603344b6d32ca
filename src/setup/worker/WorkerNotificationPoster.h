#pragma once
// How the worker tells the pages: it posts the worker's notifications (WorkerNotifications.h) through the
// default centre on the main loop and waits until each is delivered. Each carries the worker's address (the
// sender, const void*) as its object and no user information; the details are in the worker's thread
// dictionary. While both "CANCEL" and "BACK" are set only the two Back/Cancel outcomes go out. Worker thread.

#include <cstdint>
#include <string>

class WorkerThreadDictionary;

class WorkerNotificationPoster {
public:
    // Both must outlive the poster (the worker holds all three).
    WorkerNotificationPoster(const void* sender, WorkerThreadDictionary& dictionary)
        : sender_(sender), dictionary_(dictionary) {}
    WorkerNotificationPoster(const WorkerNotificationPoster&) = delete;
    WorkerNotificationPoster& operator=(const WorkerNotificationPoster&) = delete;

    void post(const std::string& name) const;
    // Stores the progress range as "ProgressBarData" and posts "HSCProgressBar".
    void postProgressRange(std::uint16_t start, std::uint16_t end, std::uint16_t seconds, std::int32_t titleId);

private:
    const void* sender_;
    WorkerThreadDictionary& dictionary_;
};
