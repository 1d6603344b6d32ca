#pragma once
// The pre-set-up update page's two threads: the check for a newer application for the set-up key's
// router model, and the download, CRC test and installation of the package it found.
#include "services/BackgroundThread.h"

#include <cstdint>
#include <optional>
#include <string>

class CheckPreemptiveUpdateBackgroundThread : public BackgroundThread {
public:
    static constexpr double kTimeoutSeconds = 5.0;

    CheckPreemptiveUpdateBackgroundThread(std::int32_t lcid, std::optional<std::string> modelName)
        : lcid_(lcid), modelName_(std::move(modelName)) {}
    // Read on the main thread after the callback.
    const std::optional<std::string>& updateURL() const { return updateURL_; }
    std::uint32_t updateCRC() const { return updateCRC_; }
    bool succeeded() const { return succeeded_; }

protected:
    void run() override;

private:
    const std::int32_t lcid_;
    const std::optional<std::string> modelName_;
    std::optional<std::string> updateURL_;
    std::uint32_t updateCRC_ = 0;
    bool succeeded_ = false;
};

class DownloadPreemptiveUpdateBackgroundThread : public BackgroundThread {
public:
    // The thread ends no sooner than this long after it started.
    static constexpr std::uint64_t kMinimumRunMs = 2000;

    DownloadPreemptiveUpdateBackgroundThread(std::optional<std::string> url, std::uint32_t crc)
        : url_(std::move(url)), crc_(crc) {}
    const std::optional<std::string>& extractedPath() const { return extractedPath_; }
    bool succeeded() const { return succeeded_; }

protected:
    void run() override;

private:
    bool downloadAndInstall();
    const std::optional<std::string> url_;
    const std::uint32_t crc_;
    std::optional<std::string> extractedPath_;
    bool succeeded_ = false;
};
