/*
 * Keeps a list of callbacks for each of five kinds and feeds them from three polled sources: power
 * events, power-state changes and mounted disks. Initialize must come first; it binds the manager
 * to the calling thread and its main loop. Registering and unregistering change the lists, after
 * which UpdateSources creates or drops sources and starts or stops one shared timer. Each tick
 * runs Poll, which compares the world state with what each source last saw and dispatches the
 * differences. The state sits in one Manager behind a mutex that nested calls take again, so the
 * mutex must be recursive.
 */
#include "qel/CallbackManager.h"

#include "qel/BatterySettings.h"
#include "qel/Mutex.h"
#include "qel/Trace.h"

#include "mac/FileManager.h"
#include "mac/MainLoop.h"
#include "mac/WorldState.h"

#include <map>
#include <memory>
#include <vector>

namespace Qel {

namespace {

constexpr std::int32_t kKinds = 5;
constexpr std::uint64_t kPollIntervalMs = 1000;

// The simulated sources. The power port serves the sleep and wake kinds, the disk session the two
// drive kinds; each remembers where it stood so that a poll reports only what is new.
struct PowerPort {
    // The number of entries of the Events list already handled, which is also the index of the
    // next one to read.
    std::size_t eventsSeen = 0;
};
struct PowerSourceWatch {
    // The generation of the Power document last seen; a different number, larger or smaller,
    // counts as a change.
    std::uint64_t generation = 0;
};
// Carries no data: its existence says that drives are watched, and driveMap holds what is known of
// them.
struct DiskSession {};

// The source, timer and disk helpers below use this state without locking it themselves, so their
// callers must hold the mutex.
struct Manager {
    Mutex mutex;
    std::vector<Internal::CallbackContainer> lists[kKinds];
    bool initialized = false;
    // When set, a source exists only while a kind it serves has callbacks; otherwise sources are
    // made at initialization and kept.
    bool onDemand = false;
    // The thread that called Initialize; Register and Uninitialize refuse other threads.
    std::thread::id owner;
    // Weak, so the manager does not keep the loop alive.
    std::weak_ptr<mac::MainLoop> loop;
    mac::MainLoop* loopPointer = nullptr;
    // 0 means that no timer is running.
    mac::TimerId timer = 0;
    std::unique_ptr<PowerPort> powerPort;
    std::unique_ptr<PowerSourceWatch> powerSource;
    std::unique_ptr<DiskSession> diskSession;
    // Disk name -> its last known mount path; made afresh with each disk session.
    std::map<std::string, std::string> driveMap;
};

Manager& GetManager() {
    static Manager manager;
    return manager;
}

// One object may implement several of the interfaces and be listed under several kinds. Testing
// the cast here lets the dispatching lambdas use their own cast without a null check.
bool Implements(ICallback* callback, std::int32_t kind) {
    switch (kind) {
    case kSystemSleepCallback:
        return dynamic_cast<ISystemSleepCallback*>(callback) != nullptr;
    case kSystemWakeCallback:
        return dynamic_cast<ISystemWakeCallback*>(callback) != nullptr;
    case kPowerStateChangedCallback:
        return dynamic_cast<IPowerStateChangedCallback*>(callback) != nullptr;
    case kDriveInsertedCallback:
        return dynamic_cast<IDriveInsertedCallback*>(callback) != nullptr;
    case kDriveRemovedCallback:
        return dynamic_cast<IDriveRemovedCallback*>(callback) != nullptr;
    default:
        return false;
    }
}

// Kinds index the lists array, so this test has to precede each use of a kind passed in from
// outside.
bool ValidKind(std::int32_t kind) {
    return kind >= 0 && kind < kKinds;
}

// A failed read looks like an empty document, so a poll finds no events in it.
mac::Value ReadPower() {
    try {
        return mac::WorldState::read("Power");
    } catch (const std::exception&) {
        return mac::Value();
    }
}

std::uint64_t PowerGeneration() {
    try {
        return mac::WorldState::generation("Power");
    } catch (const std::exception&) {
        return 0;
    }
}

// The mounted volumes other than the start-up volume, by disk name: the world's "Volumes" document
// may name a volume's disk ({ "/Volumes/X" = { BSDName = "disk2s1" } }), else the mount path does.
std::map<std::string, std::string> MountedDisks() {
    std::map<std::string, std::string> disks;
    // After an exception the map holds whatever was gathered up to then, possibly nothing.
    try {
        const mac::Value names = mac::WorldState::read("Volumes");
        for (const std::string& path : mac::FileManager::mountedVolumePaths()) {
            if (path == "/")
                continue;
            disks[names[path]["BSDName"].asString(path)] = path;
        }
    } catch (const std::exception&) {
    }
    return disks;
}

void Dispatch(std::int32_t kind, const std::function<void(ICallback*)>& call) {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    // Iterates over a copy because a callback may register or unregister while it runs. One added
    // during the round waits for the next event, and one removed during it still gets this event.
    const std::vector<Internal::CallbackContainer> snapshot = m.lists[kind];
    for (const Internal::CallbackContainer& entry : snapshot)
        if (Implements(entry.callback, kind))
            call(entry.callback);
}

void DispatchDrive(std::int32_t kind, const std::string& path) {
    const String text = String::FromCFString(path);
    Dispatch(kind, [&](ICallback* c) {
        if (kind == kDriveInsertedCallback)
            dynamic_cast<IDriveInsertedCallback*>(c)->OnDriveInserted(text);
        else
            dynamic_cast<IDriveRemovedCallback*>(c)->OnDriveRemoved(text);
    });
}

void DiskAppeared(const std::string& name, const std::string& path) {
    Manager& m = GetManager();
    auto known = m.driveMap.find(name);
    if (known != m.driveMap.end()) {
        // Poll passes in each mounted disk on every tick, so an unchanged path has to end here
        // without a report.
        if (known->second == path)
            return;
        // Copied because a callback run by the dispatch can cause driveMap to be rebuilt, which
        // would invalidate the iterator.
        const std::string old = known->second;
        Trace(TraceLevelInfo, "Qel::CallbackManager::_MacDiskAppearedCallback - DriveRemoved - %1",
              String::FromCFString(old));
        // A known disk at a new path is reported as a removal of the old path followed by an
        // insertion of the new one.
        DispatchDrive(kDriveRemovedCallback, old);
    }
    Trace(TraceLevelInfo, "Qel::CallbackManager::_MacDiskAppearedCallback - DriveInserted - %1",
          String::FromCFString(path));
    DispatchDrive(kDriveInsertedCallback, path);
    // Stored by name and not through the iterator found earlier, which may be stale after the
    // dispatches.
    m.driveMap[name] = path;
}

void DiskDisappeared(const std::string& name) {
    Manager& m = GetManager();
    auto known = m.driveMap.find(name);
    if (known == m.driveMap.end())
        return;
    // Copied, and erased by name below, because the dispatch in between may replace the map.
    const std::string path = known->second;
    Trace(TraceLevelInfo, "Qel::CallbackManager::_MacDiskAppearedCallback - DriveManager::DriveRemoved - %1",
          String::FromCFString(path));
    DispatchDrive(kDriveRemovedCallback, path);
    m.driveMap.erase(name);
}

// Creates a source only when it is absent, so registering another callback does not move the
// position of a source already running.
bool EnsureSource(std::int32_t kind) {
    Manager& m = GetManager();
    switch (kind) {
    case kSystemSleepCallback:
    case kSystemWakeCallback:
        // Entries already listed are skipped: with three in the list, eventsSeen starts at 3 and
        // the fourth is the first to be reported.
        if (!m.powerPort)
            m.powerPort = std::make_unique<PowerPort>(
                PowerPort{ReadPower()["Events"].isArray() ? ReadPower()["Events"].arrayValue().size() : 0});
        return true;
    case kPowerStateChangedCallback:
        if (!m.powerSource)
            m.powerSource = std::make_unique<PowerSourceWatch>(PowerSourceWatch{PowerGeneration()});
        return true;
    default:
        if (!m.diskSession) {
            m.diskSession = std::make_unique<DiskSession>();
            m.driveMap = MountedDisks(); // volumes mounted already are not reported
        }
        return true;
    }
}

// A source shared by two kinds goes only when both of their lists are empty. The power-state
// source serves a single kind and is dropped without a look at its list.
bool ReleaseSource(std::int32_t kind) {
    Manager& m = GetManager();
    switch (kind) {
    case kSystemSleepCallback:
    case kSystemWakeCallback:
        if (m.lists[kSystemSleepCallback].empty() && m.lists[kSystemWakeCallback].empty())
            m.powerPort.reset();
        return true;
    case kPowerStateChangedCallback:
        m.powerSource.reset();
        return true;
    default:
        if (m.lists[kDriveInsertedCallback].empty() && m.lists[kDriveRemovedCallback].empty())
            m.diskSession.reset();
        return true;
    }
}

// One repeating timer serves the three sources: it starts when the first appears and is cancelled
// when the last has gone.
void UpdateTimer() {
    Manager& m = GetManager();
    const bool needed = m.powerPort || m.powerSource || m.diskSession;
    auto loop = m.loop.lock();
    // Without a live loop no timer can be started or cancelled, so polling then depends on direct
    // calls to Poll.
    if (!loop)
        return;
    if (needed && !m.timer)
        m.timer = loop->addTimer(kPollIntervalMs, true, [] { CallbackManager::Poll(); });
    else if (!needed && m.timer) {
        loop->cancelTimer(m.timer);
        m.timer = 0;
    }
}

bool UpdateSources() {
    Manager& m = GetManager();
    if (!m.initialized)
        return false;
    bool result = true;
    bool any = false;
    for (const auto& list : m.lists)
        any = any || !list.empty();
    if (m.onDemand && !any) {
        for (std::int32_t kind = 0; kind < kKinds && result; ++kind)
            result = ReleaseSource(kind);
    } else {
        // With only a wake callback on demand, the sleep kind goes to ReleaseSource, which keeps
        // the shared port because the wake list is not empty.
        for (std::int32_t kind = 0; kind < kKinds && result; ++kind)
            result = (!m.onDemand || !m.lists[kind].empty()) ? EnsureSource(kind) : ReleaseSource(kind);
    }
    UpdateTimer();
    return result;
}

} // namespace

bool CallbackManager::Initialize(bool onDemand) {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    m.onDemand = onDemand;
    // Set before UpdateSources, which refuses to work otherwise; its result then decides the final
    // value.
    m.initialized = true;
    m.owner = std::this_thread::get_id();
    mac::MainLoop& loop = mac::MainLoop::current();
    m.loopPointer = &loop;
    try {
        // shared_from_this throws when no shared_ptr owns the loop; the manager then runs without
        // a timer.
        m.loop = loop.shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        m.loop.reset();
    }
    m.initialized = UpdateSources();
    return m.initialized;
}

bool CallbackManager::Uninitialize() {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    // Nothing to undo counts as success.
    if (!m.initialized)
        return true;
    if (std::this_thread::get_id() != m.owner)
        return false;
    // Must run while initialized is still set, since UnregisterAll refuses otherwise. It also
    // empties the lists, without which ReleaseSource would keep the shared sources.
    UnregisterAll();
    bool ok = true;
    // Needed when the manager is not on demand, because UnregisterAll then leaves the sources in
    // place.
    for (std::int32_t kind = 0; kind < kKinds && ok; ++kind)
        ok = ReleaseSource(kind);
    // Comes after the sources are released, so that it finds none and cancels the timer.
    UpdateTimer();
    m.initialized = false;
    return true;
}

bool CallbackManager::Register(ICallback* callback, std::int32_t kind) {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    if (!m.initialized || !callback || !ValidKind(kind) || !Implements(callback, kind) ||
        std::this_thread::get_id() != m.owner)
        return false;
    // Registering the same callback twice for a kind succeeds but keeps one entry, so an event
    // reaches it once.
    for (const auto& entry : m.lists[kind])
        if (entry.callback == callback)
            return true;
    m.lists[kind].push_back({callback, std::this_thread::get_id()});
    return UpdateSources();
}

bool CallbackManager::Unregister(ICallback* callback, std::int32_t kind) {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    if (!m.initialized || !callback || !ValidKind(kind) || !Implements(callback, kind))
        return false;
    auto& list = m.lists[kind];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->callback != callback)
            continue;
        // Removal is left to the thread that registered the callback, which was stored with the
        // entry.
        if (it->thread != std::this_thread::get_id())
            return false;
        // Runs while the entry is still listed and may change the list, so the entry is looked up
        // afresh below instead of being erased through it.
        callback->OnUnregistered();
        list.erase(std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.callback == callback; }));
        return UpdateSources();
    }
    // A callback that is not listed counts as already unregistered.
    return true;
}

bool CallbackManager::UnregisterAll(std::int32_t kind) {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    if (!ValidKind(kind) || !m.initialized)
        return false;
    auto& list = m.lists[kind];
    // Takes the front entry anew on each pass, because OnUnregistered may change the list; the
    // front is erased only if it is still the same callback. Unlike Unregister, this does not
    // compare threads.
    while (!list.empty()) {
        ICallback* callback = list.front().callback;
        callback->OnUnregistered();
        if (!list.empty() && list.front().callback == callback)
            list.erase(list.begin());
    }
    return UpdateSources();
}

bool CallbackManager::UnregisterAll() {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    if (!m.initialized)
        return false;
    bool ok = true;
    // Stops at the first kind that fails; the sources are brought up to date in either case.
    for (std::int32_t kind = 0; kind < kKinds && ok; ++kind)
        ok = UnregisterAll(kind);
    return UpdateSources() && ok;
}

int CallbackManager::GetCallbackCount(std::int32_t kind) {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    if (!m.initialized || !ValidKind(kind))
        return 0;
    return static_cast<int>(m.lists[kind].size());
}

int CallbackManager::GetCallbackCount() {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    int count = 0;
    // An object registered for two kinds is counted twice.
    for (std::int32_t kind = 0; kind < kKinds; ++kind)
        count += GetCallbackCount(kind);
    return count;
}

bool CallbackManager::IsInitialized() {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    return m.initialized;
}

// Lets a caller group several calls into one step; each Lock needs a matching Unlock on the same
// thread.
void CallbackManager::Lock() {
    GetManager().mutex.Lock();
}

void CallbackManager::Unlock() {
    GetManager().mutex.Unlock();
}

// Kinds that share a source give the same answer, so a sleep callback alone makes the wake kind
// report true as well.
bool CallbackManager::HasSource(std::int32_t kind) {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    switch (kind) {
    case kSystemSleepCallback:
    case kSystemWakeCallback:
        return m.powerPort != nullptr;
    case kPowerStateChangedCallback:
        return m.powerSource != nullptr;
    case kDriveInsertedCallback:
    case kDriveRemovedCallback:
        return m.diskSession != nullptr;
    default:
        return false;
    }
}

void CallbackManager::Poll() {
    Manager& m = GetManager();
    MutexLocker lock(m.mutex);
    if (!m.initialized)
        return;
    if (m.powerPort) {
        const mac::Value power = ReadPower();
        const mac::Array events = power["Events"].isArray() ? power["Events"].arrayValue() : mac::Array{};
        // Resumes where the last poll stopped: with eventsSeen at 2 and four entries, it handles
        // indexes 2 and 3. The port is tested again on each pass because a callback may unregister
        // and so drop it.
        for (std::size_t i = m.powerPort ? m.powerPort->eventsSeen : events.size(); i < events.size(); ++i) {
            if (!m.powerPort)
                break;
            // Advanced before the dispatch, so a poll started from within a callback does not
            // report the same event again. Entries of other kinds are passed over but still count
            // as seen.
            m.powerPort->eventsSeen = i + 1;
            const std::string kind = events[i]["Kind"].asString();
            if (kind == "Wake")
                Dispatch(kSystemWakeCallback,
                         [](ICallback* c) { dynamic_cast<ISystemWakeCallback*>(c)->OnSystemWake(); });
            else if (kind == "Sleep")
                Dispatch(kSystemSleepCallback,
                         [](ICallback* c) { dynamic_cast<ISystemSleepCallback*>(c)->OnSystemSleep(); });
        }
    }
    if (m.powerSource) {
        const std::uint64_t generation = PowerGeneration();
        if (generation != m.powerSource->generation) {
            // Stored before the dispatch for the same reason. The snapshot is read once, so the
            // callbacks of this round receive the same settings.
            m.powerSource->generation = generation;
            const BatterySettings settings = BatterySettings::GetCurrent();
            Dispatch(kPowerStateChangedCallback, [&](ICallback* c) {
                dynamic_cast<IPowerStateChangedCallback*>(c)->OnPowerStateChanged(settings);
            });
        }
    }
    if (m.diskSession) {
        const std::map<std::string, std::string> now = MountedDisks();
        // Names are collected first because DiskDisappeared erases from driveMap, which must not
        // happen during the iteration over it.
        std::vector<std::string> gone;
        for (const auto& [name, path] : m.driveMap)
            if (!now.contains(name))
                gone.push_back(name);
        for (const std::string& name : gone)
            DiskDisappeared(name);
        // Runs after the removals, so a volume that replaces another is announced once the old one
        // has been reported gone.
        for (const auto& [name, path] : now)
            DiskAppeared(name, path);
    }
}

} // namespace Qel
