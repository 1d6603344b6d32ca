/*
 * Runs the registration requests one after another and converts dates to and from ISO 8601 text.
 * The public calls store their arguments in the members, start a request from those members and
 * then block until it ends. Starting a request raises m_waiting, registers an observer under the
 * request's notification name and keeps the connection in m_cdsconnection. The observer calls
 * finished, which lowers the flag and so lets the wait loop leave. The flag and the connection
 * slot are shared by the three requests, so one request must be over before the next begins.
 */
#include "services/OmbHelpers.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/TimeZone.h"
#include "services/ServiceSettings.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Reads count decimal digits starting at at, so "07" gives 7. The range must lie inside the text,
// since nothing here checks its length; dateFromISO8601 tests for 19 characters first. On a
// non-digit, out keeps its old value.
bool digits(const std::string& text, std::size_t at, std::size_t count, int* out) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    *out = value;
    return true;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; the caller tests that earlier in the same
// condition.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

OmbHelpers::~OmbHelpers() {
    if (m_cdsconnection)
        m_cdsconnection->cancel();
    m_cdsconnection.reset();
    // The observers capture this, so they must not outlive the object.
    unregisterAll();
}

void OmbHelpers::signupForMarketingEmail(const std::string& email, const std::string& serial, std::int32_t locale) {
    m_email = email;
    m_serial = serial;
    m_lcid = locale;
    createZorvaStubUser();
    waitForDidezezionFinish();
    setZorvaAttributes();
    waitForDidezezionFinish();
    setZorvaEmail();
    waitForDidezezionFinish();
}

void OmbHelpers::createZorvaStubUser(const std::string& email) {
    m_email = email;
    createZorvaStubUser();
    waitForDidezezionFinish();
}

void OmbHelpers::setZorvaAttributes(const std::string& email, const std::string& serial, std::int32_t locale) {
    m_email = email;
    m_serial = serial;
    m_lcid = locale;
    setZorvaAttributes();
    waitForDidezezionFinish();
}

void OmbHelpers::setZorvaEmail(const std::string& email) {
    m_email = email;
    setZorvaEmail();
    waitForDidezezionFinish();
}

void OmbHelpers::createZorvaStubUser() {
    // A request still held is waited for first, because its end would otherwise lower the flag of
    // the new one. The wait also empties the connection slot.
    if (m_cdsconnection)
        waitForDidezezionFinish();
    // The flag and the observer are in place before the connection is made, so that even a very
    // quick answer is noticed and not overwritten.
    m_waiting = true;
    registerNotification(kCreateZorvaStubUserNotification);
    m_cdsconnection = Omb_CreateZorvaStubUserDidezezion::connectionWithURL(kRegistrationURLSetting, m_email, nullptr);
}

void OmbHelpers::setZorvaAttributes() {
    if (m_cdsconnection)
        waitForDidezezionFinish();
    m_waiting = true;
    registerNotification(kSetZorvaAttributesNotification);
    // The creation time and the zone offset are taken here, after the wait for an earlier request,
    // so they belong to this request's own start.
    m_cdsconnection = Omb_SetZorvaAttributesDidezezion::connectionWithURL(
        kRegistrationURLSetting, m_email, m_lcid, m_serial, strFromISO8601_UTC(mac::Clock::wallNow()),
        localTimeZoneOffsetMinutes(), nullptr);
}

void OmbHelpers::setZorvaEmail() {
    if (m_cdsconnection)
        waitForDidezezionFinish();
    m_waiting = true;
    registerNotification(kSetZorvaEmailNotification);
    m_cdsconnection = Omb_SetZorvaEmailDidezezion::connectionWithURL(kRegistrationURLSetting, m_email, nullptr);
}

void OmbHelpers::waitForDidezezionFinish() {
    // 45.0 s times 1000 is 45000 ms. Each wait has its own deadline, so a sign-up in which no
    // request answers takes about 135 s.
    const std::uint64_t deadline = mac::Clock::monotonicMs() + static_cast<std::uint64_t>(kWaitSeconds * 1000);
    mac::MainLoop& loop = mac::MainLoop::current();
    while (m_waiting && mac::Clock::monotonicMs() < deadline)
        loop.runUntil(mac::Clock::monotonicMs() + kSliceMs);
    // Done after an answer as well as after a timeout, which leaves the slot empty for the next
    // request.
    if (m_cdsconnection)
        m_cdsconnection->cancel();
    m_cdsconnection.reset();
    if (m_waiting) {
        // Timed out: no notification is coming for this request, so nobody listens for it any more.
        unregisterAll();
        m_waiting = false;
    }
}

void OmbHelpers::finished(const std::string& name) {
    unregisterNotification(name);
    m_waiting = false;
}

void OmbHelpers::registerNotification(const std::string& name) {
    unregisterNotification(name);
    observers_[name] = mac::NotificationCenter::defaultCenter().addObserver(
        name, [this, name](const mac::Notification&) { finished(name); }, this);
}

void OmbHelpers::unregisterNotification(const std::string& name) {
    auto found = observers_.find(name);
    if (found == observers_.end())
        return;
    mac::NotificationCenter::defaultCenter().removeObserver(found->second);
    observers_.erase(found);
}

void OmbHelpers::unregisterAll() {
    mac::NotificationCenter::defaultCenter().removeObservers(this);
    observers_.clear();
}

std::string OmbHelpers::strFromISO8601_UTC(std::chrono::system_clock::time_point date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    // Fractions of a second do not appear in the text. A four-digit year gives 20 characters, well
    // within the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::optional<std::chrono::system_clock::time_point> OmbHelpers::dateFromISO8601(const std::string& text) {
    std::string fields = text;
    const bool utc = !fields.empty() && fields.back() == 'Z';
    if (utc)
        fields.pop_back();
    // yyyy-MM-ddTHH:mm:ss
    if (fields.size() != 19 || fields[4] != '-' || fields[7] != '-' || fields[10] != 'T' || fields[13] != ':' ||
        fields[16] != ':')
        return std::nullopt;
    int year, month, day, hour, minute, second;
    if (!digits(fields, 0, 4, &year) || !digits(fields, 5, 2, &month) || !digits(fields, 8, 2, &day) ||
        !digits(fields, 11, 2, &hour) || !digits(fields, 14, 2, &minute) || !digits(fields, 17, 2, &second))
        return std::nullopt;
    // A second of 60 is refused, so a leap second does not parse. The day is checked against its
    // own month: 29 February passes in 2024 but not in 2023.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC whatever the host's zone is, which mktime would not do.
    const auto asUtc = std::chrono::system_clock::from_time_t(timegm(&tm));
    if (utc)
        return asUtc;
    // The wall time in the host's zone: the offset at the guess, then at the instant it gives (which
    // differs only next to a change of daylight saving).
    auto instant = asUtc - std::chrono::seconds(mac::TimeZone::localTime(asUtc).utcOffsetSeconds);
    // Take a zone going from +1 h to +2 h at 01:00 UTC and the wall time 01:30. The guess 01:30
    // UTC has +2 h and gives 23:30 UTC of the day before; there the offset is +1 h, so the result
    // is 00:30 UTC.
    const int offset = mac::TimeZone::localTime(instant).utcOffsetSeconds;
    instant = asUtc - std::chrono::seconds(offset);
    return instant;
}

// Daylight saving in force now is included: 19800 s gives 330, and -12600 s gives -210.
int OmbHelpers::localTimeZoneOffsetMinutes() {
    // Seconds east of GMT divided by 60, truncated toward zero.
    return mac::TimeZone::localTime(mac::Clock::wallNow()).utcOffsetSeconds / 60;
}
