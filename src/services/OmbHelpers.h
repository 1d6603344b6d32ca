#pragma once
// Signs the user up with the maker's cloud registration service for marketing e-mail: a stub user
// named by the e-mail address, the router's serial number, the language, the time zone's offset and
// the creation time as attributes, and e-mail notification for the marketing topic switched on.
//
// Each request is a blocking step on the calling thread: its run loop turns in slices of 0.1 s until
// the request's notification arrives or 45 s have passed (on the clock seam). A failed or timed-out
// request does not stop the sequence, and the outcome is not reported: the service's answers are only
// logged. One object serves one sequence at a time, on one thread; its notification registrations are
// removed when a request ends, when its wait times out and when the object goes.

#include "mac/NotificationCenter.h"
#include "services/OmbDidezezion.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class OmbHelpers {
public:
    static constexpr double kWaitSeconds = 45.0;
    static constexpr std::uint64_t kSliceMs = 100;

    OmbHelpers() = default;
    ~OmbHelpers();
    OmbHelpers(const OmbHelpers&) = delete;
    OmbHelpers& operator=(const OmbHelpers&) = delete;

    // The three requests in order, each waited for; returns after the third wait.
    void signupForMarketingEmail(const std::string& email, const std::string& serial, std::int32_t locale);
    // One request each, waited for.
    void createZorvaStubUser(const std::string& email);
    void setZorvaAttributes(const std::string& email, const std::string& serial, std::int32_t locale);
    void setZorvaEmail(const std::string& email);

    // The instant in UTC as "%Y-%m-%dT%H:%M:%SZ".
    static std::string strFromISO8601_UTC(std::chrono::system_clock::time_point date);
    // "yyyy-MM-ddTHH:mm:ss", read as UTC with a trailing "Z", else in the host's time zone; none when the
    // text is not of that form.
    static std::optional<std::chrono::system_clock::time_point> dateFromISO8601(const std::string& text);
    // The host's zone's offset from GMT now, in whole minutes (negative west of Greenwich).
    static int localTimeZoneOffsetMinutes();

private:
    // Start one request with the stored values.
    void createZorvaStubUser();
    void setZorvaAttributes();
    void setZorvaEmail();
    void waitForDidezezionFinish();
    // The notification handlers: each ends the wait of its request.
    void finished(const std::string& name);
    void registerNotification(const std::string& name);
    void unregisterNotification(const std::string& name);
    void unregisterAll();

    std::shared_ptr<OmbDidezezion> m_cdsconnection;
    std::string m_email;
    std::string m_serial;
    std::int32_t m_lcid = 0;
    // Set on the calling thread; the notification may arrive on any thread that posts its name.
    std::atomic<bool> m_waiting{false};
    std::map<std::string, mac::ObserverToken> observers_;
    // The name of the request whose wait is running.
    std::string pending_;
};
