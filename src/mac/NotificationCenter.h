#pragma once
// Named notifications (NSNotificationCenter stand-in). post delivers synchronously on the posting
// thread, to the observers of that name in the order they were added; postOnMain delivers on the
// main thread through the main loop, optionally waiting until it has been delivered. An observer may
// hear one sender only (the object: of addObserver): the notifications posted with that sender.
//
// Delivery works on a snapshot: an observer added while a notification is being delivered hears
// the next one, not this one; an observer removed meanwhile is not called again once the removal
// has returned on the delivering thread. Removal from another thread does not wait for a call that
// has already started there, so observers capture weak references to whatever may go away.

#include "mac/MainLoop.h"

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace mac {

using NotificationUserInfo = std::map<std::string, std::any>;

struct Notification {
    std::string name;
    std::any object;
    NotificationUserInfo userInfo;
    // Who posted it, for the observers of one sender; none reaches only the observers of every sender.
    const void* sender = nullptr;
};

using NotificationObserver = std::function<void(const Notification&)>;
using ObserverToken = std::uint64_t; // 0 is never an observer

class NotificationCenter {
public:
    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification. owner groups observers for removeObservers.
    ObserverToken addObserver(std::string name, NotificationObserver callback, const void* owner = nullptr);
    // Observes only what sender posts under that name (a view's own frame changes among every view's).
    ObserverToken addObserverOfSender(std::string name, const void* sender, NotificationObserver callback,
                                      const void* owner = nullptr);
    void removeObserver(ObserverToken token);
    void removeObservers(const void* owner);
    std::size_t observerCount() const;

    void post(const Notification& notification);
    void post(std::string name, std::any object = {}, NotificationUserInfo userInfo = {});
    // Returns whether the notification was delivered (waiting) or queued; false once the main loop
    // has shut down. The centre must outlive the delivery (defaultCenter() always does).
    bool postOnMain(std::string name, std::any object = {}, NotificationUserInfo userInfo = {},
                    bool waitUntilDone = false);

private:
    struct Record;
    using Records = std::vector<std::shared_ptr<Record>>; // in the order they were added
    ObserverToken add(std::string name, const void* sender, NotificationObserver callback, const void* owner);
    void forget(const std::shared_ptr<Record>& record);

    mutable std::mutex mutex_;
    // Every record by its token, which grows: in the order they were added.
    std::map<ObserverToken, std::shared_ptr<Record>> observers_;
    // The observers of every sender by the name they observe (the empty name: every notification), and those of
    // one sender by their sender, so that a post looks only at its own.
    std::unordered_map<std::string, Records> byName_;
    std::unordered_map<const void*, Records> bySender_;
    ObserverToken nextToken_ = 1;
};

} // namespace mac
