#pragma once
// Qel::NamedMutex: mutual exclusion between processes, keyed by a folder. The lock is the folder's
// file lock inside the simulated Mac, so the kernel frees it when a holding process ends, however it
// ends, and nothing outlives the processes but the key folder itself. Copies share one open of the
// key: the held flag is shared by them, any copy may unlock what another locked, and the last copy to
// go releases a lock still held. A second open of the same key, in this process or another, waits
// for the holder. The mutex is not recursive: its holder must not lock it again before unlocking it.
//
// Qel::UserMutex and Qel::SystemMutex are keyed by a GUID: the folder named by its braced text in
// the user's or the local Caches folder, under 'Tarvolk/Qel Library/Mutexes'. User mutexes separate
// the processes of one user, system mutexes those of every user.

#include "qel/Guid.h"
#include "qel/RefCounted.h"
#include "qel/String.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace mac {
class FolderLock;
}

namespace Qel {

class NamedMutex {
public:
    struct MutexData {
        String keyPath;
        std::unique_ptr<mac::FolderLock> lock;
        bool held = false;
        // A thread of this process holds the mutex, or is taking it, through this data.
        bool busy = false;
        std::mutex mutex;
        std::condition_variable idle;
        ~MutexData();
    };

    // The null mutex.
    NamedMutex() = default;
    // Opens the mutex keyed by the folder, making the folder and its missing ancestors; the null mutex
    // when the path is empty or the folder cannot be made or opened.
    NamedMutex(const String& keyPath, bool system);
    virtual ~NamedMutex() = default;
    NamedMutex(const NamedMutex&) = default;
    NamedMutex& operator=(const NamedMutex&) = default;

    // Waits until the mutex is free and takes it; false for the null mutex.
    bool Lock();
    // Takes the mutex only when it is free now.
    bool TryLock();
    // Nothing for the null mutex or when this process does not hold it through this data.
    void Unlock();
    // This process holds the mutex through this data.
    bool IsLocked() const;
    // Some process holds the mutex.
    bool IsHeld() const;
    bool IsNull() const { return data_.IsNull(); }
    String GetKeyPath() const;

private:
    RefCounted<MutexData> data_;
};

class UserMutex : public NamedMutex {
public:
    UserMutex() = default;
    // The null mutex for a null GUID.
    explicit UserMutex(const Guid& guid);
    explicit UserMutex(const NamedMutex& mutex) : NamedMutex(mutex) {}
    ~UserMutex() override = default;
};

class SystemMutex : public NamedMutex {
public:
    SystemMutex() = default;
    explicit SystemMutex(const Guid& guid);
    explicit SystemMutex(const NamedMutex& mutex) : NamedMutex(mutex) {}
    ~SystemMutex() override = default;
};

namespace Internal {
// The folders that hold the user and the system mutex keys; empty when the Caches folder is unknown.
String UserMutexFolder();
String SystemMutexFolder();
} // namespace Internal

} // namespace Qel
