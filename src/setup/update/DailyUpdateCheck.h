#pragma once
// The software-update check that runs at most once per calendar day: it asks the update service,
// downloads and installs a package it offers, and stores the day only after a clean run. Setting the
// thread object "TERM" to true stops it within about 0.1 s.
#include "mac/Value.h"
#include "services/BackgroundThread.h"

#include <cstdint>
#include <functional>
#include <string>

// Whether the date's calendar day, written "%Y-%m-%d" in the local time zone, is not today's.
bool IsDateNotToday(mac::Date date);
// Whether the stored day of the last check is not today.
bool IsSoftwareUpdateCheckDue();
// Stores now as the day of the last check (and logs it).
void SetCheckedForSoftwareUpdate();

class HandleSoftwareUpdateThread : public BackgroundThread {
public:
    HandleSoftwareUpdateThread(std::int32_t lcid, std::string modelName)
        : lcid_(lcid), modelName_(std::move(modelName)) {}
    // Whoever wants the thread to stop sets "TERM".
    using BackgroundThread::setThreadObject;
    // The HTTP exchange's cancel source: answers terminated().
    bool cancel() const { return terminated(); }

protected:
    void run() override { checkForSoftwareUpdate(); }

private:
    bool terminated() const;
    bool downloadFile(const std::string& url, const std::string& destination, std::uint32_t crc);
    bool extractSoftwareUpdate(const std::string& packagePath);
    void checkForSoftwareUpdate();

    const std::int32_t lcid_;
    const std::string modelName_;
};
