/*
 * Answers the engine's owner interface from values and queues that a test sets beforehand, and
 * logs the messages received. Each override first goes through receive(), which logs the message
 * and runs the test's actions, and only then reads its answer, so an action can still change that
 * very answer. Queued answers are used up one per message, while plain values stay until they are
 * set again. The log, queues, strings and thread values share one mutex; the simple flags are
 * atomics. Script an answer before the engine asks for it, or the default is given.
 */
#pragma once
// A stand-in for the set-up worker as the engine's owner. It answers from a script, may change the
// world while it answers (plug a cable in, reboot a router), and records every message it receives
// with its arguments, so a test can check what the engine asked and in which order.
//
//   ScriptedOwner owner;
//   owner.setAdminPassword(L"s3cret");                        // the factory password by default
//   owner.cancelFromCall(3);                                  // isCancelling is true from its 3rd call
//   owner.scriptCodes("notifyUserWANCableUnplugged", {0, 2044});
//   owner.onMessage("notifyUserWANCableUnplugged", [&] { sim::lan::setCable(...); });
//   VazavevAduroroShared shared(&owner);
//   ...
//   EXPECT_EQ(owner.count("notifyUserWANCableUnplugged"), 2);

#include "engine/EngineSettings.h"
#include "engine/VazavevAduroroOwner.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace enginetest {

// One reply for the two-argument getPPPName. A default-made one means code 0 with an empty name
// and password, which is also what an exhausted queue gives.
struct PPPAnswer {
    VazavevAduroroErrorCode code = 0;
    std::string name;
    std::string password;
};

// The same for the ten-argument overload. Fields a test leaves out are handed to the engine as
// default-made mac::Value objects.
struct DSLAnswer {
    VazavevAduroroErrorCode code = 0;
    std::string name;
    std::string password;
    mac::Value vpi, vci, mux, type, ip, subnet, gateway, dns;
};

class ScriptedOwner : public VazavevAduroroOwner {
public:
    struct Message {
        std::string name;   // the selector, e.g. "setBoolThreadValue:forKey:"
        std::string detail; // its arguments as text ("true FirstTime"), empty when it has none
    };

    // ---- the script

    void setAdminPassword(const std::wstring& password) {
        std::lock_guard<std::mutex> lock(mutex_);
        password_ = password;
    }
    void setSelectedAdapter(TeskLibAdapterInfoRef adapter) {
        std::lock_guard<std::mutex> lock(mutex_);
        adapter_ = std::move(adapter);
    }
    void setConfigured(bool configured) { configured_ = configured; }
    void setUsingAirport(bool usingAirport) { usingAirport_ = usingAirport; }
    // Either part may be nullopt, and the two getters pass that on unchanged, so a test can
    // describe a network without a password or no network at all.
    void setWirelessNetwork(std::optional<std::string> ssid, std::optional<std::string> password) {
        std::lock_guard<std::mutex> lock(mutex_);
        ssid_ = std::move(ssid);
        wirelessPassword_ = std::move(password);
    }
    // isCancelling answers true from its n-th call on (counted from 1); 0 never.
    void cancelFromCall(int n) { cancelFrom_ = n; }
    // The codes the message answers, in order; once they are used up it answers 0.
    void scriptCodes(const std::string& message, std::vector<VazavevAduroroErrorCode> codes) {
        std::lock_guard<std::mutex> lock(mutex_);
        // assign drops codes left over from an earlier script. After {0, 2044} the message answers
        // 0, 2044, and then 0 for good.
        codes_[message].assign(codes.begin(), codes.end());
    }
    void scriptPPP(std::vector<PPPAnswer> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Replaces the answers not yet used; each call of the two-argument getPPPName takes one
        // from the front.
        ppp_.assign(answers.begin(), answers.end());
    }
    void scriptDSL(std::vector<DSLAnswer> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        dsl_.assign(answers.begin(), answers.end());
    }
    // Shares its store with setBoolThreadValue, so a test can preset a key the engine will read,
    // and the engine can overwrite it. Calling this directly leaves no entry in the log.
    void setThreadValue(const std::string& key, bool value) {
        std::lock_guard<std::mutex> lock(mutex_);
        threadValues_[key] = value;
    }
    // Runs every time the message arrives, before it is answered.
    void onMessage(const std::string& message, std::function<void()> action) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Actions add up: those registered for one message run in the order of registration, and
        // they stay in place for later messages.
        actions_[message].push_back(std::move(action));
    }

    // ---- what happened

    std::vector<Message> messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy, so the caller can walk it while further messages arrive.
        return messages_;
    }
    // The selectors received, in order, without the state queries asked after every step
    // (isCancelling, hotspotCurrentAdminPassword, selectedAdapter) unless withQueries.
    std::vector<std::string> names(bool withQueries = false) const {
        std::vector<std::string> out;
        for (const auto& m : messages())
            if (withQueries || !isQuery(m.name))
                out.push_back(m.name);
        return out;
    }
    // Matches the whole selector, colons included, and counts the state queries too. It works on
    // the copy from messages(), which takes the lock itself, so it must not be called with mutex_
    // held.
    int count(const std::string& message) const {
        int n = 0;
        for (const auto& m : messages())
            n += m.name == message;
        return n;
    }
    bool threadValue(const std::string& key) const {
        std::lock_guard<std::mutex> lock(mutex_);
        // A key that was never set reads as false. find is used because operator[] would insert
        // the key, which a const method cannot do.
        auto it = threadValues_.find(key);
        return it != threadValues_.end() && it->second;
    }
    // These three give the last value the engine set. They start as false, so only the log can
    // tell "never set" from "set to false".
    bool restoreIfCancelled() const { return restoreIfCancelled_; }
    bool hasInternet() const { return hasInternet_; }
    bool wanTypeIsPPPAndWanIPIsValid() const { return wanTypeIsPPP_; }

    // ---- VazavevAduroroOwner

    bool isCancelling() override {
        receive("isCancelling");
        // The current call is already in the log when it is counted. After cancelFromCall(3) the
        // first two calls give counts 1 and 2 and answer false; the third gives 3 >= 3 and answers
        // true, as do all later ones. With 0 the first condition fails and the log is not walked.
        return cancelFrom_ > 0 && count("isCancelling") >= cancelFrom_;
    }
    bool wasConfigured() override {
        receive("wasConfigured");
        return configured_;
    }
    const wchar_t* hotspotCurrentAdminPassword() override {
        receive("hotspotCurrentAdminPassword");
        // Locked only after receive() has returned: that function takes the same mutex, and its
        // actions may call setAdminPassword.
        std::lock_guard<std::mutex> lock(mutex_);
        // The pointer leads into password_ and outlives the lock. It holds until the password is
        // set again or the owner is destroyed, so a caller that needs the text longer has to copy
        // it.
        return password_.c_str();
    }
    TeskLibAdapterInfoRef selectedAdapter() override {
        receive("selectedAdapter");
        std::lock_guard<std::mutex> lock(mutex_);
        return adapter_;
    }
    void setRestoreIfCancelled(bool changed) override {
        receive("setRestoreIfCancelled:", flag(changed));
        restoreIfCancelled_ = changed;
    }
    void setHasInternet(bool value) override {
        receive("setHasInternet:", flag(value));
        hasInternet_ = value;
    }
    void setWanTypeIsPPPAndWanIPIsValid(bool valid) override {
        receive("setWanTypeIsPPPAndWanIPIsValid:", flag(valid));
        wanTypeIsPPP_ = valid;
    }
    VazavevAduroroErrorCode notifyUserWANCableUnplugged() override {
        receive("notifyUserWANCableUnplugged");
        // The queue is read after the actions have run, so an action may script the code for the
        // message being answered.
        return nextCode("notifyUserWANCableUnplugged");
    }
    VazavevAduroroErrorCode getPPPName(std::string* name, std::string* andPasswd) override {
        receive("getPPPName:andPasswd:");
        // Starts as the default answer, which is what an empty queue leaves in place. Both
        // out-strings are written in every case, also when the scripted code is an error, so
        // neither pointer may be null.
        PPPAnswer answer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!ppp_.empty()) {
                answer = ppp_.front();
                ppp_.pop_front();
            }
        }
        *name = answer.name;
        *andPasswd = answer.password;
        return answer.code;
    }
    VazavevAduroroErrorCode getPPPName(std::string* name, std::string* getPasswd, mac::Value* getVpi,
                                       mac::Value* getVci, mac::Value* getMux, mac::Value* getType, mac::Value* getIp,
                                       mac::Value* getSubnet, mac::Value* getGateway, mac::Value* andDNS) override {
        // The long selector keeps this overload apart from the short one in the log, and it draws
        // on its own queue.
        receive("getPPPName:getPasswd:getVpi:getVci:getMux:getType:getIp:getSubnet:getGateway:andDNS:");
        DSLAnswer answer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!dsl_.empty()) {
                answer = dsl_.front();
                dsl_.pop_front();
            }
        }
        *name = answer.name;
        *getPasswd = answer.password;
        *getVpi = answer.vpi;
        *getVci = answer.vci;
        *getMux = answer.mux;
        *getType = answer.type;
        *getIp = answer.ip;
        *getSubnet = answer.subnet;
        *getGateway = answer.gateway;
        *andDNS = answer.dns;
        return answer.code;
    }
    void setBoolThreadValue(bool value, const std::string& forKey) override {
        // Logged before the value is stored, so an action on this message still sees the old value
        // through threadValue().
        receive("setBoolThreadValue:forKey:", flag(value) + " " + forKey);
        setThreadValue(forKey, value);
    }
    bool boolThreadValueForKey(const std::string& key) override {
        receive("boolThreadValueForKey:", key);
        return threadValue(key);
    }
    VazavevAduroroErrorCode reconnectToHotspotAfterReboot() override {
        receive("reconnectToHotspotAfterReboot");
        return nextCode("reconnectToHotspotAfterReboot");
    }
    VazavevAduroroErrorCode waitUntilHotspotIsReady() override {
        receive("waitUntilHotspotIsReady");
        return nextCode("waitUntilHotspotIsReady");
    }
    bool isUsingAirport() override {
        receive("isUsingAirport");
        return usingAirport_;
    }
    std::optional<std::string> getCurrentWirelessSSID() override {
        receive("getCurrentWirelessSSID");
        std::lock_guard<std::mutex> lock(mutex_);
        return ssid_;
    }
    std::optional<std::string> getCurrentWirelessPassword() override {
        receive("getCurrentWirelessPassword");
        std::lock_guard<std::mutex> lock(mutex_);
        return wirelessPassword_;
    }
    VazavevAduroroErrorCode reconnectWirelesslyToHotspot(const std::optional<std::string>& ssid,
                                                         const std::optional<std::string>&) override {
        // The password is a secret: the record names the network only.
        receive("reconnectWirelesslyToHotspot:password:", ssid.value_or("(none)"));
        // Codes must be scripted under this full selector with both colons; under any other name
        // the queue stays unused and the answer is 0.
        return nextCode("reconnectWirelesslyToHotspot:password:");
    }

private:
    // The names must match the selectors passed to receive() exactly, or names() would list the
    // query after all.
    static bool isQuery(const std::string& name) {
        return name == "isCancelling" || name == "hotspotCurrentAdminPassword" || name == "selectedAdapter";
    }
    static std::string flag(bool value) { return value ? "true" : "false"; }

    // Records the message and runs its actions outside the lock (they may ask the owner again).
    void receive(const std::string& name, const std::string& detail = {}) {
        std::vector<std::function<void()>> actions;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Logged before the actions run, so an action that calls count() already finds this
            // message, and messages the action causes come after it.
            messages_.push_back({name, detail});
            // The actions are copied under the lock and run without it. An action may therefore
            // call any setter or register further actions; those take effect from the next message
            // on.
            if (auto it = actions_.find(name); it != actions_.end())
                actions = it->second;
        }
        for (const auto& action : actions)
            action();
    }
    VazavevAduroroErrorCode nextCode(const std::string& message) {
        std::lock_guard<std::mutex> lock(mutex_);
        // operator[] makes an empty queue for a message that was never scripted, which then
        // answers 0 like one that is used up.
        auto& queue = codes_[message];
        if (queue.empty())
            return 0;
        const VazavevAduroroErrorCode code = queue.front();
        queue.pop_front();
        return code;
    }

    // Guards the members down to wirelessPassword_. It is mutable so that const readers can lock
    // it, and not recursive, so a method holding it must not call another one that locks.
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::map<std::string, std::vector<std::function<void()>>> actions_;
    std::map<std::string, std::deque<VazavevAduroroErrorCode>> codes_;
    std::deque<PPPAnswer> ppp_;
    std::deque<DSLAnswer> dsl_;
    std::map<std::string, bool> threadValues_;
    std::wstring password_ = kFactoryAdminPasswordSettingW;
    // Stays empty until a test calls setSelectedAdapter, and selectedAdapter() then hands out that
    // empty reference.
    TeskLibAdapterInfoRef adapter_;
    std::optional<std::string> ssid_;
    std::optional<std::string> wirelessPassword_;
    // This and the flags below are atomics because they are read and written without the mutex.
    std::atomic<bool> configured_{false};
    std::atomic<bool> usingAirport_{false};
    std::atomic<int> cancelFrom_{0};
    std::atomic<bool> restoreIfCancelled_{false};
    std::atomic<bool> hasInternet_{false};
    std::atomic<bool> wanTypeIsPPP_{false};
};

} // namespace enginetest
