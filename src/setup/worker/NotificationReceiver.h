#pragma once
// The one receiver of the worker's notifications on the main thread. It observes the registered
// names on the default notification centre and hands each notification to the current page (its
// delegate); while no page is the delegate (between pages, or while a quit or Cancel/Back prompt is
// open) it holds them first in, first out, dropping one when an equal one is already held (merging).
//
// Main thread only; no lock. The delegate is not owned: a page clears it before it goes away.

#include "mac/NotificationCenter.h"

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

class NotificationReceiverDelegate {
public:
    virtual ~NotificationReceiverDelegate() = default;
    virtual void handleNotification(const mac::Notification& notification) = 0;
};

class NotificationReceiver {
public:
    // The single receiver, made at first use and never released.
    static NotificationReceiver& globalReceiver();

    NotificationReceiver() = default;
    ~NotificationReceiver();
    NotificationReceiver(const NotificationReceiver&) = delete;
    NotificationReceiver& operator=(const NotificationReceiver&) = delete;

    void registerForNotificationNames(const std::vector<std::string>& names);
    // Observes the name (from any sender) unless it is registered already.
    void registerForNotificationName(const std::string& name);
    void unregisterForNotificationName(const std::string& name);
    void unregisterAllRegisteredNotifications();
    std::vector<std::string> registeredNotificationNames() const { return registered_; }
    std::size_t registeredNotificationNamesCount() const { return registered_.size(); }

    void setMergeNotificationsBucket(bool merge) { merge_ = merge; }
    bool mergeNotificationsBucket() const { return merge_; }
    void setPassthoughEnabled(bool passthrough) { passthrough_ = passthrough; }
    bool passthrough() const { return passthrough_; }

    // With a delegate and passthrough on, delivers what is held before it returns.
    void setDelegate(NotificationReceiverDelegate* delegate);
    NotificationReceiverDelegate* delegate() const { return delegate_; }

    std::size_t bucketCount() const { return bucket_.size(); }
    // Delivers the notifications held when it starts, oldest first, each to the delegate of that
    // moment (dropped when there is none by then); answers how many it took from the bucket (0 without
    // a delegate).
    std::size_t flush();

    // What the observer calls for every arriving notification.
    void handleNotification(const mac::Notification& notification);

    // Tests: back to the state at creation (nothing registered or held, no delegate, merge on,
    // passthrough off).
    void reset();

private:
    NotificationReceiverDelegate* delegate_ = nullptr;
    std::deque<mac::Notification> bucket_;
    std::vector<std::string> registered_;
    std::map<std::string, mac::ObserverToken> tokens_;
    bool merge_ = true;
    bool passthrough_ = false;
};

// Whether two notification objects are present and equal (a worker's address, or a text).
bool NotificationObjectsEqual(const std::any& a, const std::any& b);
