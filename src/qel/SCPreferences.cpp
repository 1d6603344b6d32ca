/*
 * Wraps a system preferences session in a shared handle that is either null or fully usable.
 * Changes follow a fixed order: take the lock, edit through the service and interface objects,
 * commit, then apply; committing and applying return false without the lock. The locked flag lives
 * in the shared data, so all copies of a handle agree on it, and the last copy to go gives the
 * lock back. Failures come back as false or null, not as exceptions from opening a session.
 */
#include "qel/SCPreferences.h"

#include "qel/Trace.h"

#include "mac/PlatformRoot.h"
#include "mac/sysconfig/SCSchema.h"

#include <filesystem>

namespace Qel::MacOsX {

namespace {

void TraceFailure(const char* format, const SCPreferencesObject& session) {
    // Read once, so the traced number and text describe the same status.
    const int status = session.lastError();
    Trace(TraceLevelError, format, static_cast<std::int32_t>(status),
          String::FromAscii(mac::sysconfig::scErrorString(status)));
}

} // namespace

SCPreferences::InternalData::~InternalData() {
    // Runs before the session member is destroyed, so the unlock still reaches a live object.
    if (locked && !session.IsNull())
        session->unlock();
}

SCPreferences::SCPreferences(const String& name, bool lock) {
    if (name.IsEmpty())
        return;
    std::shared_ptr<SCPreferencesObject> session;
    try {
        // Without the simulated Mac there are no system preferences to open (and none to make).
        std::error_code error;
        // The overload with an error code reports a missing or unreadable folder as false instead
        // of throwing.
        if (!std::filesystem::is_directory(mac::PlatformRoot::path(), error))
            return;
        session = SCPreferencesObject::create(name.ToCFString());
    } catch (const std::exception&) {
        session = nullptr;
    }
    if (!session)
        return;
    // Created only now, so every earlier return leaves the handle null.
    InternalData& data = data_.Create();
    data.session = SmartCFRef<SCPreferencesObject>(std::move(session));
    data.name = name;
    // Lock has already traced its failure; dropping the data turns the handle null, which is how
    // callers notice.
    if (lock && !Lock(true))
        data_.ReleaseReference();
}

bool SCPreferences::Lock(bool wait) {
    if (IsNull())
        return false;
    // Locks do not nest: after two calls one Unlock frees the session, for every copy of the
    // handle.
    if (data_->locked)
        return true;
    if (!data_->session->lock(wait)) {
        TraceFailure("Failed to lock SCPreferences!\n\tSCError == %1, SCErrorString == \"%2\"", *data_->session.Get());
        return false;
    }
    data_->locked = true;
    return true;
}

bool SCPreferences::Unlock() {
    if (IsNull())
        return false;
    if (!data_->locked)
        return true;
    // On failure the flag stays set, so a later Unlock or the destructor tries again.
    if (!data_->session->unlock()) {
        TraceFailure("Failed to unlock SCPreferences!\n\tSCError == %1, SCErrorString == \"%2\"",
                     *data_->session.Get());
        return false;
    }
    data_->locked = false;
    return true;
}

bool SCPreferences::Commit() {
    if (!IsLocked())
        return false;
    if (!data_->session->commit()) {
        TraceFailure("Failed to commit SCPreferences!\n\t  SCError == %1, SCErrorString == \"%2\"",
                     *data_->session.Get());
        return false;
    }
    return true;
}

bool SCPreferences::Apply() {
    if (!IsLocked())
        return false;
    if (!data_->session->apply()) {
        TraceFailure("Failed to apply SCPreferences!\n\t  SCError == %1, SCErrorString == \"%2\"",
                     *data_->session.Get());
        return false;
    }
    return true;
}

bool SCPreferences::Save() const {
    // Copies share the session, so saving through a copy changes nothing of this handle's own.
    SCPreferences self(*this);
    return self.Commit() && self.Apply();
}

bool SCPreferences::Synchronize() {
    if (IsNull())
        return false;
    data_->session->synchronize();
    return true;
}

// Both outputs are set only on success. An empty identifier or null session leaves them untouched,
// and an unknown service nulls the service output alone.
bool SCPreferences::FindServiceAndInterface(const String& serviceId, SmartCFRef<SCNetworkServiceObject>& service,
                                            SmartCFRef<SCNetworkInterfaceObject>& iface) const {
    if (serviceId.IsEmpty() || IsNull())
        return false;
    auto found = data_->session->service(serviceId.ToCFString());
    service = found ? SmartCFRef<SCNetworkServiceObject>(std::make_shared<SCNetworkServiceObject>(*found))
                    : SmartCFRef<SCNetworkServiceObject>();
    if (service.IsNull())
        return false;
    auto interface = service->interface();
    iface = interface ? SmartCFRef<SCNetworkInterfaceObject>::FromGet(
                            std::make_shared<SCNetworkInterfaceObject>(std::move(*interface)))
                      : SmartCFRef<SCNetworkInterfaceObject>();
    if (iface.IsNull()) {
        // A service without an interface is no use to the caller, so neither output is left set.
        service.Reset();
        return false;
    }
    return true;
}

String SCPreferences::GetBsdNameOfService(const String& serviceId) const {
    SmartCFRef<SCNetworkServiceObject> service;
    SmartCFRef<SCNetworkInterfaceObject> iface;
    if (!FindServiceAndInterface(serviceId, service, iface))
        return String();
    auto bsd = iface->bsdName();
    return bsd ? String::FromCFString(*bsd) : String();
}

String SCPreferences::GetBsdNameOfService(const String& serviceId, const String& sessionName) {
    // The temporary session takes no lock and lasts for this call; if it cannot be opened, the
    // lookup fails and the result is empty.
    return SCPreferences(sessionName, false).GetBsdNameOfService(serviceId);
}

} // namespace Qel::MacOsX
