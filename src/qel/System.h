#pragma once
// Qel::System: the library's questions to the operating system: the OS version and its display name,
// the processes of the simulated Mac (by path or id, their state, waiting for one to end), the
// machine's platform properties and the current user. Each query answers its empty value on failure
// (empty text, 0, false, the empty version); nothing is logged.

#include "qel/String.h"

#include <cstdint>

namespace Qel {

// An OS version: five unsigned 16-bit parts (major, minor, bug-fix and two more that reading the OS
// version leaves 0). The all-zero value is the empty version.
class OsVersion {
public:
    OsVersion() = default;
    OsVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t bugFix, std::uint16_t fourth = 0,
              std::uint16_t fifth = 0) noexcept
        : parts_{major, minor, bugFix, fourth, fifth} {}

    // 10.minor for a minor version 1-10, else 0.0; the third and fourth parts as given, the fifth 0.
    static OsVersion FromMacOsX(std::uint16_t minor, std::uint16_t third, std::uint16_t fourth) noexcept;

    // part 0-4.
    std::uint16_t GetPart(int part) const noexcept { return parts_[part]; }
    // The first four parts, the fifth 0.
    OsVersion WithoutFifthPart() const noexcept { return OsVersion(parts_[0], parts_[1], parts_[2], parts_[3]); }
    bool IsZero() const noexcept;
    // -1, 0 or 1 by the first differing part.
    static int Compare(const OsVersion& a, const OsVersion& b) noexcept;
    bool operator==(const OsVersion& other) const noexcept = default;
    // Decimal parts joined by ".", trailing zero parts left out but at least one kept: '10.6.8', "0".
    String ToString() const;
    // Split at "."; the first five pieces fill the parts; a piece that is not a whole number 0-65535
    // leaves its part 0.
    static OsVersion Parse(const String& text);

private:
    std::uint16_t parts_[5] = {0, 0, 0, 0, 0};
};

class System {
public:
    // Process states of GetProcessState.
    static constexpr int kProcessNone = 0;
    static constexpr int kProcessAlive = 1;
    static constexpr int kProcessZombie = 2;
    // A time-out of WaitForProcessExit without limit (as are 0 and every negative value).
    static constexpr std::int64_t kNoTimeLimit = INT64_MAX;

    // The platform's Gestalt answer for a selector; 0 when it is unknown.
    static std::int32_t GetGestaltValue(std::uint32_t selector);
    // Major, minor and bug-fix of the system version file; kept until the simulated host changes.
    static OsVersion GetOsVersion();
    // 0 unsupported, 4-9 for 10.4-10.9, 10 for 10.10 and every later 10.x.
    static int GetOsKind();
    // "Mac OS X 10.6" and the like, then "." and the bug-fix number: 'Mac OS X 10.6.8'.
    static String GetOsFriendlyName();

    static int GetCurrentProcessId();
    // The application bundle of a process that has one, else its executable; empty when unknown.
    static String GetProcessPath(int processId);
    // The running process located at the path, or whose bundle's executable is the path; 0 for none.
    static int FindProcessByPath(const String& path);
    static int GetProcessState(int processId);
    // Waits until the process is no longer alive, or the time-out (milliseconds of clock time) has
    // passed; true when it is no longer alive.
    static bool WaitForProcessExit(int processId, std::int64_t timeoutMs);
    static bool IsDebuggerAttached();

    // A property of the I/O registry's platform entry as text; empty when missing or not text.
    static String GetPlatformProperty(const String& key);
    static String GetProductName();
    static String GetSerialNumber();
    static String GetModel();
    static String GetManufacturer();

    static bool IsRoot();
    static String GetUserName();
    // The full name, or the login name when there is none.
    static String GetFullUserName();
    // Whether the login name is a listed member of the administrators group.
    static bool IsUserAdmin();
};

} // namespace Qel
