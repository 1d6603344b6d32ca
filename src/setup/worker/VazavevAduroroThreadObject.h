#pragma once
// The set-up worker: one object per set-up run that runs the router set-up on a thread of its own
// while the main thread keeps the pages alive. It runs the chain of steps (SetupSteps), posts
// progress and questions to the pages as notifications (WorkerNotifications.h, delivered on the main
// loop while the worker waits), takes the answers and the user's Back, Cancel and quit through its
// thread dictionary (WorkerKeys.h), and at the end restores the router or records the failure. It
// owns the engine's state record and answers the engine's callbacks (VazavevAduroroOwner).
//
// Two parts of it are objects of their own that it holds: the thread dictionary (WorkerThreadDictionary)
// and the posting of notifications (WorkerNotificationPoster); its methods of those names forward to them.
//
// Threads: the configuration, the signals, the answer setters and the results are called on the main
// thread; the questions, the progress and the failure on the worker thread; the dictionary access
// and the state queries on either. Each read or write of one dictionary key is atomic, no sequence
// of them is. The dictionary exists only while the thread does: reads without it give nothing,
// writes are dropped.
//
// Waits follow the clock seam, so tests run whole chains in virtual time.

#include "engine/VazavevAduroroOwner.h"
#include "engine/VazavevAduroroShared.h"
#include "mac/Value.h"
#include "platform/setup/HSSettings.h"
#include "services/ResourceLoader.h"
#include "services/VazavevAduroroError.h"
#include "setup/worker/ProgressPauseHook.h"
#include "setup/worker/RouterRestore.h"
#include "setup/worker/SetupSteps.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/WorkerNotificationPoster.h"
#include "setup/worker/WorkerNotifications.h"
#include "setup/worker/WorkerThreadDictionary.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using VazavevAduroroErrorRef = std::shared_ptr<const VazavevAduroroError>;

class VazavevAduroroThreadObject : public VazavevAduroroOwner,
                                   public std::enable_shared_from_this<VazavevAduroroThreadObject> {
public:
    // The question protocol's waits.
    static constexpr std::uint64_t kQuietStartMs = 3000; // no question in the first 3 s of a run
    static constexpr std::uint64_t kAnswerPollMs = 200;  // "WaitForUserInput" and "PauseThread" tests
    static constexpr std::uint64_t kAfterAnswerMs = 500; // after the answer
    // The readiness wait.
    static constexpr int kReadyAttempts = 24;
    static constexpr int kReadyCallTimeoutSeconds = 120;
    static constexpr std::uint64_t kReadyRetryMs = 5000;
    // After the WAN-cable question.
    static constexpr std::uint64_t kWANCableSettleMs = 10000;
    // After the last progress range.
    static constexpr std::uint64_t kFinalPauseMs = 3000;

    // ---- lifetime (main thread)

    // The worker of the current run, made on first use; invalidateGlobalObject forgets it, so that
    // the next run gets a fresh one.
    static std::shared_ptr<VazavevAduroroThreadObject> globalObject();
    static void invalidateGlobalObject();
    // Forgets the global worker only when it is this one (a run's end never drops a later run's worker).
    static void invalidateGlobalObjectIfCurrent(const VazavevAduroroThreadObject* worker);
    // The names the pages register (WorkerNotificationNames()).
    static const std::vector<std::string>& notificationNames();

    VazavevAduroroThreadObject();
    ~VazavevAduroroThreadObject() override;
    VazavevAduroroThreadObject(const VazavevAduroroThreadObject&) = delete;
    VazavevAduroroThreadObject& operator=(const VazavevAduroroThreadObject&) = delete;

    void setResourceLoader(std::shared_ptr<ResourceLoader> loader);
    std::shared_ptr<ResourceLoader> resourceLoader() const;
    void setCurrentLCID(int lcid);
    void setExpectedRouterType(RouterType type);
    // The steps the chain runs; set before startThread.
    void setSteps(std::shared_ptr<SetupSteps> steps);
    // The progress timer's pause and resume (none: nothing is paused).
    void setProgressPauseHook(std::shared_ptr<ProgressPauseHook> hook);
    // Called on the main thread when the thread body has ended (after the global object is forgotten).
    void setThreadEndHandler(std::function<void()> handler);

    // Starts the worker thread unless one exists.
    void startThread();
    // Once the thread end handler has run: waits for the thread's last steps and joins it, so that
    // nothing of the thread (the thread-local state of the libraries it used) outlives a program that
    // exits right after its run. Main thread; nothing happens when no thread was started or it was joined.
    void joinThread();
    // True while the thread exists and the chain runs.
    bool threadRunning() const;
    // True while the thread exists (its dictionary can be read and written).
    bool threadExists() const;

    // ---- signals (main thread; dropped without a thread)

    void signalBACK();
    void signalCANCEL();
    // The application quits: the clean-up at once, then "TERM".
    void signalTERM();
    void pauseThread();
    void resumeThreadAfterPause();

    // ---- results

    VazavevAduroroErrorRef lastError() const;
    bool isAlreadySetUp() const;
    std::uint32_t hotspotIPAddress() const;
    RouterType getActualRouterType() const;
    bool doRestoreIfCancelled() const { return doRestoreIfCancelled_; }
    // True when stopping the run resets the router, or the reset is under way (this run changed a router
    // found fresh from the factory); false says nothing either way (a step may be about to change it).
    bool routerResetAhead() { return routerChanged_ && !boolThreadValueForKey(WorkerKey::kConfigured); }
    // What the end of a run that did not succeed left of the router; Unknown until then (and after a success).
    RouterRestore routerRestore() const { return routerRestore_; }
    bool firedIsMainstream() const { return firedIsMainstream_; }
    // Sets the flag; true when it was clear (the notification is then posted by the caller).
    bool markFiredIsMainstream() { return !firedIsMainstream_.exchange(true); }
    bool wanTypeIsPPPAndWanIPIsValid() const { return wanTypeIsPPPAndWanIPIsValid_; }

    // ---- thread dictionary (any thread; see WorkerThreadDictionary)

    std::any threadObjectForKey(const std::string& key) const { return dictionary_.object(key); }
    // An empty value removes the key.
    void setThreadObject(std::any value, const std::string& forKey) { dictionary_.setObject(std::move(value), forKey); }
    void setBoolThreadValue(bool value, const std::string& forKey) override { dictionary_.setBool(value, forKey); }
    bool boolThreadValueForKey(const std::string& key) override { return dictionary_.flag(key); }
    std::string stringThreadValueForKey(const std::string& key) const { return dictionary_.string(key); }
    // None of "TERM", "CANCEL" and "BACK" is set.
    bool flagsClear() const { return dictionary_.flagsClear(); }
    // "CANCEL" or "BACK" is set.
    bool cancelOrBack() const { return dictionary_.cancelOrBack(); }
    // "Settings" and "CachedSettings".
    std::shared_ptr<HSSettings> settings() const;
    std::shared_ptr<HSSettings> cachedSettings() const;

    // ---- questions and answers

    // Worker thread: sleeps out the rest of the first 3 s after the thread start.
    void waitIfNeeded();
    // Worker thread: sets "WaitForUserInput" and waits until a page clears it (returns at once when
    // "CANCEL", "BACK" or "TERM" is set, and stops waiting on any of them).
    void waitForUserInput();
    // Worker thread: waits while "PauseThread" is set (stops on "TERM").
    void waitForPausedThread();
    // Worker thread: the whole question: waitIfNeeded (when waitOutStart), post, wait for the answer.
    // True when the page answered; false when the user cancelled, went back or quit meanwhile.
    bool ask(const char* notification, bool waitOutStart = true);
    // Main thread.
    void resumeThreadAfterUserInput();
    void doNotRetryIndefinitely();
    void setSkipPPPOECredentials(bool skip);
    void setPPPoEUsername(const std::string& username, const std::string& andPassword);
    void setDSLSettingsVpi(const mac::Value& vpi, const mac::Value& vci, const mac::Value& mux);
    void setDSLSettingsType(const mac::Value& type);
    void setStaticDSLSettingsIpAddress(const mac::Value& ip, const mac::Value& subnet, const mac::Value& gateway,
                                       const mac::Value& dns);
    void setOverwriteInstall(bool overwrite);

    // ---- progress (worker thread)

    void progressBarSetRange(std::uint16_t start, std::uint16_t end, std::uint16_t seconds, std::int32_t titleId);
    void progressBarStop();
    void setProgressBarData(const mac::Value& data);
    mac::Value getProgressBarData() const;

    // ---- failure and notifications (worker thread)

    // An error with a nonzero code becomes the last error (on the main thread), "Failure" and "TERM",
    // and "HSCErrorFound" is posted.
    void bailWithError(const VazavevAduroroErrorRef& error);
    // Posts on the main loop and waits until delivered; dropped when both "CANCEL" and "BACK" are set,
    // except for the two Back/Cancel outcomes.
    void postNotification(const std::string& name);

    // ---- what the steps keep in the worker

    VazavevAduroroShared* shared() { return shared_.get(); }
    void setHotspotCurrentAdminPassword(const std::wstring& password);
    void setSelectedAdapter(TeskLibAdapterInfoRef adapter);

    // ---- the engine's callbacks (worker thread unless noted)

    bool isCancelling() override; // either thread
    bool wasConfigured() override;
    const wchar_t* hotspotCurrentAdminPassword() override;
    TeskLibAdapterInfoRef selectedAdapter() override;
    bool isUsingAirport() override;
    std::optional<std::string> getCurrentWirelessSSID() override;
    std::optional<std::string> getCurrentWirelessPassword() override;
    void setRestoreIfCancelled(bool changed) override;
    void setWanTypeIsPPPAndWanIPIsValid(bool valid) override;
    void setHasInternet(bool hasInternet) override;
    // Runs the Internet check unless the Internet was already found in this run.
    bool hasInternet();
    VazavevAduroroErrorCode notifyUserWANCableUnplugged() override;
    VazavevAduroroErrorCode getPPPName(std::string* name, std::string* andPasswd) override;
    VazavevAduroroErrorCode getPPPName(std::string* name, std::string* getPasswd, mac::Value* getVpi,
                                       mac::Value* getVci, mac::Value* getMux, mac::Value* getType, mac::Value* getIp,
                                       mac::Value* getSubnet, mac::Value* getGateway, mac::Value* andDNS) override;
    // IsDeviceReady up to 24 times (120 s each), 5 s after each failure; 0 or 2041.
    VazavevAduroroErrorCode waitUntilHotspotIsReady() override;
    VazavevAduroroErrorCode reconnectToHotspotAfterReboot() override;
    VazavevAduroroErrorCode reconnectWirelesslyToHotspot(const std::optional<std::string>& ssid,
                                                         const std::optional<std::string>& password) override;

    // ---- the run (worker thread; public for the tests of one piece)

    // The thread body.
    void openThread();
    // The step chain and its end.
    void doVazavevAduroro();
    // Removes the saved Wi-Fi profile unless kept, and puts the join-mode fallback back.
    void cleanup();

private:
    std::shared_ptr<SetupSteps> steps() const;
    std::shared_ptr<ProgressPauseHook> pauseHook() const;
    // The PPP answers of the pages: 2042 when neither text was given and the credentials were not skipped.
    VazavevAduroroErrorCode takePPPCredentials(std::string* name, std::string* password);
    void cacheSettings();
    void initCurrentThreadValues();
    void postRunningFromCDIfNeeded();
    VazavevAduroroErrorCode runStep(VazavevAduroroErrorCode (SetupSteps::*step)(SetupSteps::Worker&));
    void endOfChain(VazavevAduroroErrorCode result, std::uint64_t startMs);
    // The restore step, and what it left of the router recorded.
    VazavevAduroroErrorCode restoreRouter(bool goingBack);

    mutable std::mutex mutex_;
    WorkerThreadDictionary dictionary_;
    WorkerNotificationPoster notifications_;
    std::shared_ptr<ResourceLoader> resourceLoader_;
    std::shared_ptr<SetupSteps> steps_;
    std::shared_ptr<ProgressPauseHook> pauseHook_;
    std::function<void()> threadEndHandler_;
    TeskLibAdapterInfoRef selectedAdapter_;
    VazavevAduroroErrorRef lastError_;
    std::wstring adminPassword_;
    std::unique_ptr<VazavevAduroroShared> shared_;
    std::atomic<bool> threadRunning_{false};
    std::atomic<bool> firedIsMainstream_{false};
    std::atomic<bool> doRestoreIfCancelled_{false};
    std::atomic<RouterRestore> routerRestore_{RouterRestore::Unknown};
    std::atomic<bool> routerChanged_{false}; // the restore flag was set once in this run
    std::atomic<bool> hasInternet_{false};
    std::atomic<bool> wanTypeIsPPPAndWanIPIsValid_{false};
    std::atomic<std::uint64_t> threadStartMs_{0};
    std::atomic<bool> threadStarted_{false};
    std::thread::id threadId_; // the started thread (main thread only)
};

// What is known of the router for a failure: the error's own record, else the worker's (either may be
// absent), else, while the worker still runs (a page gave up on a question), what quitting now leaves:
// nothing changed, or the run's changes kept. Main thread.
RouterRestore routerRestoreOf(const VazavevAduroroError* error, VazavevAduroroThreadObject* worker);
