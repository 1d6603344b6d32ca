/*
 * Routes each observed notification one of two ways: straight to the delegate when there is one
 * and passthrough is on, otherwise into the bucket, which flush() empties later. The list of names
 * and the map of observer tokens describe the same registrations, so they have to change together.
 */
#include "setup/worker/NotificationReceiver.h"

#include "platform/log/TeskLog.h"

#include <algorithm>

NotificationReceiver& NotificationReceiver::globalReceiver() {
    static NotificationReceiver* receiver = new NotificationReceiver();
    return *receiver;
}

NotificationReceiver::~NotificationReceiver() {
    unregisterAllRegisteredNotifications();
}

void NotificationReceiver::registerForNotificationNames(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        registerForNotificationName(name);
}

void NotificationReceiver::registerForNotificationName(const std::string& name) {
    // A second observer for the same name would deliver each notification twice, and its token
    // would overwrite the first one in the map.
    if (std::find(registered_.begin(), registered_.end(), name) != registered_.end())
        return;
    registered_.push_back(name);
    tokens_[name] = mac::NotificationCenter::defaultCenter().addObserver(
        name, [this](const mac::Notification& notification) { handleNotification(notification); }, this);
}

void NotificationReceiver::unregisterForNotificationName(const std::string& name) {
    auto it = std::find(registered_.begin(), registered_.end(), name);
    if (it == registered_.end())
        return;
    registered_.erase(it);
    auto token = tokens_.find(name);
    if (token != tokens_.end()) {
        mac::NotificationCenter::defaultCenter().removeObserver(token->second);
        tokens_.erase(token);
    }
}

void NotificationReceiver::unregisterAllRegisteredNotifications() {
    mac::NotificationCenter::defaultCenter().removeObservers(this);
    tokens_.clear();
    registered_.clear();
}

void NotificationReceiver::setDelegate(NotificationReceiverDelegate* delegate) {
    delegate_ = delegate;
    // Clearing the delegate flushes nothing. With passthrough off, a new delegate gets the held
    // notifications only through an explicit flush().
    if (delegate_ && passthrough_)
        flush();
}

std::size_t NotificationReceiver::flush() {
    const std::size_t n = bucket_.size();
    if (!delegate_ || n == 0)
        return 0;
    // The count is fixed at the start: with three held and one more added by a delegate during the
    // loop, three are delivered and one stays. The empty test covers a delegate that itself
    // flushes or resets.
    for (std::size_t i = 0; i < n && !bucket_.empty(); ++i) {
        // Taken out before the delegate is called, so a nested flush() cannot deliver it again.
        mac::Notification oldest = std::move(bucket_.front());
        bucket_.pop_front();
        if (NotificationReceiverDelegate* delegate = delegate_)
            delegate->handleNotification(oldest);
    }
    return n;
}

bool NotificationObjectsEqual(const std::any& a, const std::any& b) {
    if (!a.has_value() || !b.has_value() || a.type() != b.type())
        return false;
    // Raw addresses and strings are the only types compared. Notifications without an object are
    // never equal, so they are not merged.
    if (const auto* p = std::any_cast<const void*>(&a))
        return *p == *std::any_cast<const void*>(&b);
    if (const auto* s = std::any_cast<std::string>(&a))
        return *s == *std::any_cast<std::string>(&b);
    return false;
}

void NotificationReceiver::handleNotification(const mac::Notification& notification) {
    if (!delegate_) {
        TeskLog(kTeskLogInfo, "No delegate to pass notification (%@) to...Holding on until flush", notification.name);
    } else if (passthrough_) {
        delegate_->handleNotification(notification);
        return;
    }
    // The earlier notification keeps its place and the new one is dropped; only name and object
    // are compared, not userInfo.
    if (merge_) {
        for (const mac::Notification& held : bucket_)
            if (held.name == notification.name && NotificationObjectsEqual(held.object, notification.object))
                return;
    }
    bucket_.push_back(notification);
}

void NotificationReceiver::reset() {
    unregisterAllRegisteredNotifications();
    bucket_.clear();
    delegate_ = nullptr;
    merge_ = true;
    passthrough_ = false;
}
