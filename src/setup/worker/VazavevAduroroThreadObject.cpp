// The worker's object: lifetime, signals, the question protocol, progress and failure, and the thread
// dictionary's access by name (WorkerThreadDictionary holds it; WorkerNotificationPoster posts). The thread
// body and the chain are in WorkerThreadBody.cpp, the engine's callbacks in WorkerEngineServices.cpp.

#include "setup/worker/VazavevAduroroThreadObject.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/ProgramThreads.h"
#include "platform/log/TeskLog.h"

#include <thread>
#include <utility>

namespace {

// Guards only the pointer below, not the worker it points to. The worker has its own mutex_ for
// its members.
std::mutex gGlobalMutex;
std::shared_ptr<VazavevAduroroThreadObject> gGlobalObject;

template <typename T> std::string referenceCount(const std::shared_ptr<T>& member) {
    // The member comes in by reference, so the check adds no owner of its own: 1 means the worker
    // is the last holder, and a null pointer gives "N/A".
    return member ? std::to_string(member.use_count()) : std::string("N/A");
}

} // namespace

std::shared_ptr<VazavevAduroroThreadObject> VazavevAduroroThreadObject::globalObject() {
    // The test and the creation happen under one lock, so two threads asking at once get the same
    // worker. The returned copy keeps that worker alive even if the global is forgotten right
    // after.
    std::lock_guard<std::mutex> lock(gGlobalMutex);
    if (!gGlobalObject)
        gGlobalObject = std::make_shared<VazavevAduroroThreadObject>();
    return gGlobalObject;
}

void VazavevAduroroThreadObject::invalidateGlobalObject() {
    // Declared outside the locked block so that, if this was the last reference, the worker's
    // destructor runs after gGlobalMutex is released. The mutex is not recursive, so destroying
    // under it would deadlock if anything there reached for the global again.
    std::shared_ptr<VazavevAduroroThreadObject> released;
    {
        std::lock_guard<std::mutex> lock(gGlobalMutex);
        released.swap(gGlobalObject);
    }
}

void VazavevAduroroThreadObject::invalidateGlobalObjectIfCurrent(const VazavevAduroroThreadObject* worker) {
    std::shared_ptr<VazavevAduroroThreadObject> released;
    {
        std::lock_guard<std::mutex> lock(gGlobalMutex);
        // Compares addresses only. If run A ends after a worker for run B has become the global,
        // A's pointer does not match and B stays in place.
        if (gGlobalObject.get() == worker)
            released.swap(gGlobalObject);
    }
}

const std::vector<std::string>& VazavevAduroroThreadObject::notificationNames() {
    return WorkerNotificationNames();
}

// dictionary_ is declared before notifications_ in the class, so it already exists when the poster
// receives it. Keep that member order. Both helpers get a plain pointer to the worker, as
// shared_from_this does not work during construction.
VazavevAduroroThreadObject::VazavevAduroroThreadObject()
    : notifications_(this, dictionary_), shared_(std::make_unique<VazavevAduroroShared>(this)) {
    TeskLog(kTeskLogVerbose, "VazavevAduroroThreadObject init");
}

VazavevAduroroThreadObject::~VazavevAduroroThreadObject() {
    TeskLog(kTeskLogVerbose, "HostpotDidezezThreadObject dealloc");
    if (threadRunning())
        setBoolThreadValue(true, WorkerKey::kTerm);
    TeskLog(kTeskLogVerbose, "m_lastError count = %@", referenceCount(lastError_));
    TeskLog(kTeskLogVerbose, "m_selectedAdapter count = %@", referenceCount(selectedAdapter_));
    TeskLog(kTeskLogVerbose, "m_resourceLoader count = %@", referenceCount(resourceLoader_));
    // This is a flag, not a shared pointer, so it is written in the same form as the counts: "1"
    // when set, "N/A" when not.
    TeskLog(kTeskLogVerbose, "m_threadStart count = %@", threadStarted_ ? std::string("1") : std::string("N/A"));
    // Overwrites the password's characters before the string gives its memory back.
    std::fill(adminPassword_.begin(), adminPassword_.end(), L'\0');
}

// ---- configuration

void VazavevAduroroThreadObject::setResourceLoader(std::shared_ptr<ResourceLoader> loader) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        resourceLoader_ = loader;
    }
    // Runs after mutex_ is released, so the two locks are not nested here. Without a thread only
    // the member takes the loader. A null loader is passed as an empty value, not as a value that
    // holds a null pointer.
    if (auto dict = dictionary_.current())
        dict->set(WorkerKey::kResourceLoader, loader ? std::any(loader) : std::any());
}

std::shared_ptr<ResourceLoader> VazavevAduroroThreadObject::resourceLoader() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resourceLoader_;
}

void VazavevAduroroThreadObject::setCurrentLCID(int lcid) {
    // The engine's record takes the value even when no thread exists; the dictionary gets it only
    // during a run.
    shared_->lcid = lcid;
    if (auto dict = dictionary_.current())
        dict->setInt(WorkerKey::kCurrentLCID, lcid);
}

void VazavevAduroroThreadObject::setExpectedRouterType(RouterType type) {
    shared_->expectedRouterType = type;
}

void VazavevAduroroThreadObject::setSteps(std::shared_ptr<SetupSteps> steps) {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_ = std::move(steps);
}

void VazavevAduroroThreadObject::setProgressPauseHook(std::shared_ptr<ProgressPauseHook> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    pauseHook_ = std::move(hook);
}

void VazavevAduroroThreadObject::setThreadEndHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    threadEndHandler_ = std::move(handler);
}

// Opening the dictionary doubles as the guard against a second start. The thread's function holds
// a shared pointer to the worker, so the worker outlives its own thread body; it must therefore be
// owned by a shared_ptr before this call.
void VazavevAduroroThreadObject::startThread() {
    // The dictionary belongs to the thread from here on, so that a signal sent right after the start is
    // not lost.
    if (!dictionary_.open())
        return;
    // One of the program's threads, joined when the run has ended; nothing stops a run but its signals.
    threadId_ = mac::ProgramThreads::start([self = shared_from_this()] { self->openThread(); });
}

void VazavevAduroroThreadObject::joinThread() {
    // The stored id is cleared as it is handed over, so a second call passes the empty id and does
    // not join the same thread twice.
    mac::ProgramThreads::join(std::exchange(threadId_, std::thread::id{}));
}

bool VazavevAduroroThreadObject::threadRunning() const {
    return threadExists() && threadRunning_;
}

bool VazavevAduroroThreadObject::threadExists() const {
    return dictionary_.exists();
}

// ---- signals

void VazavevAduroroThreadObject::signalBACK() {
    if (auto dict = dictionary_.current()) {
        // Back is set before the wait flag is cleared. In the other order the worker could leave
        // its wait, find no flag set, and have ask() report an answer the user never gave.
        // signalCANCEL keeps the same order.
        dict->setBool(WorkerKey::kBack, true);
        dict->setBool(WorkerKey::kWaitForUserInput, false);
    }
}

void VazavevAduroroThreadObject::signalCANCEL() {
    if (auto dict = dictionary_.current()) {
        dict->setBool(WorkerKey::kCancel, true);
        dict->setBool(WorkerKey::kWaitForUserInput, false);
    }
}

void VazavevAduroroThreadObject::signalTERM() {
    auto dict = dictionary_.current();
    if (!dict)
        return;
    // Clean-up runs here, on the caller's thread, before the worker can see "TERM". The wait flag
    // needs no clearing, because waitForUserInput also ends when "TERM" is set.
    cleanup();
    dict->setBool(WorkerKey::kTerm, true);
}

void VazavevAduroroThreadObject::pauseThread() {
    auto dict = dictionary_.current();
    // A repeated pause returns here, so the hook gets one pause() for each real change of state.
    // The test and the later write are separate steps and rely on the signals coming from one
    // thread.
    if (!dict || dict->getBool(WorkerKey::kPauseThread))
        return;
    TeskLog(kTeskLogInfo, "VazavevAduroroThread: pausing background thread");
    dict->setBool(WorkerKey::kPauseThread, true);
    // pauseHook() copies the pointer under mutex_ and the call is made without the lock, so the
    // hook may call back into the worker.
    if (auto hook = pauseHook())
        hook->pause();
}

void VazavevAduroroThreadObject::resumeThreadAfterPause() {
    auto dict = dictionary_.current();
    if (!dict || !dict->getBool(WorkerKey::kPauseThread))
        return;
    TeskLog(kTeskLogInfo, "VazavevAduroroThread: resuming background thread after pause");
    dict->setBool(WorkerKey::kPauseThread, false);
    if (auto hook = pauseHook())
        hook->resume();
}

// ---- results

VazavevAduroroErrorRef VazavevAduroroThreadObject::lastError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

bool VazavevAduroroThreadObject::isAlreadySetUp() const {
    auto cached = cachedSettings();
    // False also covers the case with no cached settings, for example when no thread exists.
    return cached && cached->isAlreadySetUp();
}

std::uint32_t VazavevAduroroThreadObject::hotspotIPAddress() const {
    return GetHotspotIPAddress(shared_.get());
}

RouterType VazavevAduroroThreadObject::getActualRouterType() const {
    return GetWANLinkRouterType(shared_.get());
}

// ---- thread dictionary

std::shared_ptr<SetupSteps> VazavevAduroroThreadObject::steps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_;
}

std::shared_ptr<ProgressPauseHook> VazavevAduroroThreadObject::pauseHook() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pauseHook_;
}

std::shared_ptr<HSSettings> VazavevAduroroThreadObject::settings() const {
    // Gives null when the key is missing or there is no thread, so callers must check before use.
    return dictionary_.valueAs<std::shared_ptr<HSSettings>>(WorkerKey::kSettings).value_or(nullptr);
}

std::shared_ptr<HSSettings> VazavevAduroroThreadObject::cachedSettings() const {
    return dictionary_.valueAs<std::shared_ptr<HSSettings>>(WorkerKey::kCachedSettings).value_or(nullptr);
}

// ---- questions and answers

void VazavevAduroroThreadObject::waitIfNeeded() {
    // With a start at 10000 ms the quiet time ends at 13000: a question at 11200 sleeps 1800 ms,
    // one at 13500 goes ahead at once.
    const std::uint64_t quietUntil = threadStartMs_ + kQuietStartMs;
    if (mac::Clock::monotonicMs() < quietUntil)
        mac::Clock::sleepUntilMs(quietUntil);
}

void VazavevAduroroThreadObject::waitForUserInput() {
    if (!flagsClear())
        return;
    setBoolThreadValue(true, WorkerKey::kWaitForUserInput);
    // Quit stops the wait too, so that nothing runs on after the quit's clean-up. A Cancel or Back that came
    // between the check above and the flag being set has cleared the flag too early; its own flag ends the wait.
    while (dictionary_.flag(WorkerKey::kWaitForUserInput) && flagsClear())
        mac::Clock::sleepMs(kAnswerPollMs);
    // Also runs when a signal ended the wait. With the 200 ms poll, an answer can take about 700
    // ms to get through: up to 200 until it is noticed, then 500 here.
    mac::Clock::sleepMs(kAfterAnswerMs);
}

void VazavevAduroroThreadObject::waitForPausedThread() {
    // Only a resume or "TERM" ends this wait; a Cancel or Back during a pause is acted on after
    // it.
    while (dictionary_.flag(WorkerKey::kPauseThread) && !dictionary_.flag(WorkerKey::kTerm))
        mac::Clock::sleepMs(kAnswerPollMs);
}

bool VazavevAduroroThreadObject::ask(const char* notification, bool waitOutStart) {
    if (waitOutStart)
        waitIfNeeded();
    postNotification(notification);
    waitForUserInput();
    // Judged by the signals alone: true says that nobody cancelled, went back or quit, not which
    // values the page stored.
    return flagsClear();
}

void VazavevAduroroThreadObject::resumeThreadAfterUserInput() {
    // Call this after the answer's values are stored, since clearing the flag lets the worker go
    // on and read them.
    setBoolThreadValue(false, WorkerKey::kWaitForUserInput);
}

void VazavevAduroroThreadObject::doNotRetryIndefinitely() {
    setBoolThreadValue(false, WorkerKey::kShouldRetryIndefinitely);
}

void VazavevAduroroThreadObject::setSkipPPPOECredentials(bool skip) {
    setBoolThreadValue(skip, WorkerKey::kSkipCredentials);
}

void VazavevAduroroThreadObject::setPPPoEUsername(const std::string& username, const std::string& andPassword) {
    // One look-up serves both writes, so name and password go to the same dictionary. They are
    // still two writes: a reader between them could see a new name with an old password.
    if (auto dict = dictionary_.current()) {
        dict->setString(WorkerKey::kPPPoEUsername, username);
        dict->setString(WorkerKey::kPPPoEPassword, andPassword);
    }
}

void VazavevAduroroThreadObject::setDSLSettingsVpi(const mac::Value& vpi, const mac::Value& vci,
                                                   const mac::Value& mux) {
    if (auto dict = dictionary_.current()) {
        dict->set(WorkerKey::kDslSettingsVpi, vpi);
        dict->set(WorkerKey::kDslSettingsVci, vci);
        dict->set(WorkerKey::kDslSettingsMux, mux);
    }
}

void VazavevAduroroThreadObject::setDSLSettingsType(const mac::Value& type) {
    setThreadObject(type, WorkerKey::kDslSettingsType);
}

void VazavevAduroroThreadObject::setStaticDSLSettingsIpAddress(const mac::Value& ip, const mac::Value& subnet,
                                                               const mac::Value& gateway, const mac::Value& dns) {
    if (auto dict = dictionary_.current()) {
        dict->set(WorkerKey::kDslSettingsIp, ip);
        dict->set(WorkerKey::kDslSettingsSubnet, subnet);
        dict->set(WorkerKey::kDslSettingsGateway, gateway);
        dict->set(WorkerKey::kDslSettingsDNS, dns);
    }
}

void VazavevAduroroThreadObject::setOverwriteInstall(bool overwrite) {
    setBoolThreadValue(overwrite, WorkerKey::kOverwriteInstall);
}

// ---- progress

void VazavevAduroroThreadObject::progressBarSetRange(std::uint16_t start, std::uint16_t end, std::uint16_t seconds,
                                                     std::int32_t titleId) {
    notifications_.postProgressRange(start, end, seconds, titleId);
}

void VazavevAduroroThreadObject::progressBarStop() {
    postNotification(kHSCProgressBarStop);
}

void VazavevAduroroThreadObject::setProgressBarData(const mac::Value& data) {
    setThreadObject(data, WorkerKey::kProgressBarData);
}

mac::Value VazavevAduroroThreadObject::getProgressBarData() const {
    // The type asked for must be the one setProgressBarData stored, a mac::Value. With nothing
    // stored the result is an empty Value.
    return dictionary_.valueAs<mac::Value>(WorkerKey::kProgressBarData).value_or(mac::Value());
}

// ---- failure and notifications

void VazavevAduroroThreadObject::bailWithError(const VazavevAduroroErrorRef& error) {
    // A null error or code 0 changes nothing: no "TERM" is set and the run goes on.
    if (!error || error->code() == 0)
        return;
    auto self = shared_from_this();
    mac::MainLoop::performOnMain(
        [self, error] {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->lastError_ = error;
        },
        true);
    // "Failure" is written before "TERM", so whoever sees the stop flag can already find its
    // cause. The notification comes last, and "TERM" is not among the flags that make the poster
    // drop it.
    setThreadObject(error, WorkerKey::kFailure);
    setBoolThreadValue(true, WorkerKey::kTerm);
    postNotification(kHSCErrorFound);
}

void VazavevAduroroThreadObject::postNotification(const std::string& name) {
    notifications_.post(name);
}

void VazavevAduroroThreadObject::setHotspotCurrentAdminPassword(const std::wstring& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The old text is overwritten first, because the assignment may move to a new buffer and free
    // the old one with its characters intact.
    std::fill(adminPassword_.begin(), adminPassword_.end(), L'\0');
    adminPassword_ = password;
}

void VazavevAduroroThreadObject::setSelectedAdapter(TeskLibAdapterInfoRef adapter) {
    std::lock_guard<std::mutex> lock(mutex_);
    selectedAdapter_ = std::move(adapter);
}

// The first definite record wins. With Unknown in both the error and the worker, a running worker
// whose restore flag is set gives NotRestored, and one whose flag is clear gives Unchanged.
RouterRestore routerRestoreOf(const VazavevAduroroError* error, VazavevAduroroThreadObject* worker) {
    if (error)
        if (const RouterRestore recorded =
                routerRestoreNamed(error->userInfo()[VazavevAduroroError::kRouterKey].asString());
            recorded != RouterRestore::Unknown)
            return recorded;
    if (!worker)
        return RouterRestore::Unknown;
    if (const RouterRestore recorded = worker->routerRestore(); recorded != RouterRestore::Unknown)
        return recorded;
    // Still running: nothing puts the router back once the application quits.
    if (worker->threadRunning())
        return worker->doRestoreIfCancelled() ? RouterRestore::NotRestored : RouterRestore::Unchanged;
    // Reached when the run is over and neither the error nor the worker recorded an outcome.
    return RouterRestore::Unknown;
}
