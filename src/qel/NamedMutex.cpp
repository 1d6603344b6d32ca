/*
 * Builds a mutex on a folder lock, so that processes using the same key path exclude one another.
 * A guid and a caches folder give the key path, the constructor creates that folder and opens its
 * lock, and Lock, TryLock and Unlock drive it. Within the process, busy lets one thread at a time
 * go for the folder lock, and held records that it was obtained; both change under the data's own
 * mutex.
 */
#include "qel/NamedMutex.h"

#include "qel/Io.h"

#include "mac/FolderLock.h"

namespace Qel {

namespace {

String MutexFolderIn(const String& caches) {
    if (caches.IsEmpty())
        return String();
    const String relative =
        String::Format(String::FromAscii("Tarvolk%1Qel Library%1Mutexes"), String::FromCodePoint(u'/'));
    return Io::CombinePath(caches, relative);
}

String KeyPathFor(const Guid& guid, String (*folderOf)()) {
    // An empty path makes the constructor leave the mutex null, and Lock then returns false.
    if (guid.IsAllZero())
        return String();
    const String folder = folderOf();
    return folder.IsEmpty() ? String() : Io::CombinePath(folder, guid.ToGuidString(Guid::kWithBraces));
}

} // namespace

String Internal::UserMutexFolder() {
    return MutexFolderIn(Io::GetCachesFolder());
}

String Internal::SystemMutexFolder() {
    return MutexFolderIn(Io::GetLocalCachesFolder());
}

NamedMutex::MutexData::~MutexData() {
    if (held && lock)
        lock->unlock();
}

NamedMutex::NamedMutex(const String& keyPath, bool /*system*/) {
    // Both kinds lock alike; the folder they live in decides who shares them.
    if (keyPath.IsEmpty() || !Io::CreateDirectory(keyPath))
        return;
    auto lock = mac::FolderLock::open(Io::Internal::MacPathOf(keyPath));
    if (!lock)
        return;
    // Data is created only once the lock is open, so the methods test data alone and not
    // data->lock.
    MutexData& data = data_.Create();
    data.keyPath = keyPath;
    data.lock = std::move(lock);
}

bool NamedMutex::Lock() {
    MutexData* data = data_.Get();
    if (!data)
        return false;
    {
        std::unique_lock<std::mutex> guard(data->mutex);
        data->idle.wait(guard, [data] { return !data->busy; });
        // Claimed before the guard is released, so other threads queue on idle; a second Lock by
        // the same thread waits there too.
        data->busy = true;
    }
    // Another process may hold it: wait for the kernel without holding the data's own lock.
    const bool taken = data->lock->lock();
    std::lock_guard<std::mutex> guard(data->mutex);
    data->held = taken;
    if (!taken) {
        // Without this, a failed attempt would leave the threads waiting on idle asleep.
        data->busy = false;
        data->idle.notify_one();
    }
    return taken;
}

bool NamedMutex::TryLock() {
    MutexData* data = data_.Get();
    if (!data)
        return false;
    std::lock_guard<std::mutex> guard(data->mutex);
    if (data->busy || !data->lock->tryLock())
        return false;
    data->busy = true;
    data->held = true;
    return true;
}

void NamedMutex::Unlock() {
    MutexData* data = data_.Get();
    if (!data)
        return;
    std::lock_guard<std::mutex> guard(data->mutex);
    // While a Lock still waits for the folder, held is false and this does nothing. If the folder
    // lock cannot be released, both flags stay set.
    if (!data->held || !data->lock->unlock())
        return;
    data->held = false;
    data->busy = false;
    data->idle.notify_one();
}

bool NamedMutex::IsLocked() const {
    MutexData* data = data_.Get();
    if (!data)
        return false;
    std::lock_guard<std::mutex> guard(data->mutex);
    return data->held;
}

bool NamedMutex::IsHeld() const {
    MutexData* data = data_.Get();
    return data && data->lock->isLockedByAnyone();
}

String NamedMutex::GetKeyPath() const {
    MutexData* data = data_.Get();
    return data ? data->keyPath : String();
}

UserMutex::UserMutex(const Guid& guid) : NamedMutex(KeyPathFor(guid, Internal::UserMutexFolder), false) {}

SystemMutex::SystemMutex(const Guid& guid) : NamedMutex(KeyPathFor(guid, Internal::SystemMutexFolder), true) {}

} // namespace Qel
