#pragma once
// One system-configuration preferences session: made under a name, its lock taken and released,
// changes committed and applied, the stored preferences read again, and a network service with its
// interface found by service identifier. Every failure of the session is traced at level 0 with the
// status code and its text. Copies share one session; the last one unlocks it (when it holds the
// lock) and closes it. One handle is used from one thread at a time.

#include "qel/RefCounted.h"
#include "qel/SmartCFRef.h"
#include "qel/String.h"

#include "mac/sysconfig/SCPreferences.h"

namespace Qel::MacOsX {

using SCPreferencesObject = mac::sysconfig::Preferences;
using SCNetworkServiceObject = mac::sysconfig::NetworkService;
using SCNetworkInterfaceObject = mac::sysconfig::NetworkInterface;

class SCPreferences {
public:
    struct InternalData {
        InternalData() = default;
        ~InternalData();
        InternalData(const InternalData&) = delete;
        InternalData& operator=(const InternalData&) = delete;

        SmartCFRef<SCPreferencesObject> session;
        String name;
        bool locked = false;
    };

    SCPreferences() = default;
    // A session on the system's default preferences; null for an empty name, a session that cannot
    // be made, or (when lock is asked) a lock that cannot be taken.
    SCPreferences(const String& name, bool lock);

    bool IsNull() const { return data_.IsNull(); }
    SCPreferencesObject* GetRef() const { return data_.IsNull() ? nullptr : data_->session.Get(); }
    String GetName() const { return data_.IsNull() ? String() : data_->name; }
    bool IsLocked() const { return !data_.IsNull() && data_->locked; }

    bool Lock(bool wait);
    bool TryLock() { return Lock(false); }
    bool LockAndWait() { return Lock(true); }
    bool Unlock();
    bool Commit();
    bool Apply();
    // Commit, then apply when the commit succeeded.
    bool Save() const;
    // Drops what the session read, so the next read sees the stored preferences.
    bool Synchronize();

    bool FindServiceAndInterface(const String& serviceId, SmartCFRef<SCNetworkServiceObject>& service,
                                 SmartCFRef<SCNetworkInterfaceObject>& iface) const;
    String GetBsdNameOfService(const String& serviceId) const;
    static String GetBsdNameOfService(const String& serviceId, const String& sessionName);

private:
    RefCounted<InternalData> data_;
};

} // namespace Qel::MacOsX
