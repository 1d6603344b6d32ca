/*
 * Answers questions about the Mac, its OS version, processes, platform properties and user, by
 * asking the mac layer and turning its strings and values into Strings. The only changing state
 * kept between calls is one process-wide record of the OS version and kind; the version queries
 * reach it through CurrentFacts, which fills it on first use and again when the host's generation
 * number differs. Process queries work by id, and a search by path compares the text with the
 * location that each process reports.
 */
#include "qel/System.h"

#include "qel/Io.h"
#include "qel/Mutex.h"
#include "qel/Version.h"

#include "mac/Bundle.h"
#include "mac/Clock.h"
#include "mac/Host.h"
#include "mac/Task.h"

#include <algorithm>

namespace Qel {

namespace {

// The selectors are four-character codes packed high byte first: 's' 0x73, 'y' 0x79, 's' 0x73, '1'
// 0x31. Each asks for one part of the version as a plain number.
constexpr std::uint32_t kGestaltSystemVersionMajor = 0x73797331;  // 'sys1'
constexpr std::uint32_t kGestaltSystemVersionMinor = 0x73797332;  // 'sys2'
constexpr std::uint32_t kGestaltSystemVersionBugFix = 0x73797333; // 'sys3'

// The OS version and kind, read once per simulated host (a test that lays out another world reads again).
struct OsFacts {
    Mutex mutex;
    bool valid = false;
    std::uint64_t hostGeneration = 0;
    OsVersion version;
    int kind = 0;
};

OsFacts& Facts() {
    static OsFacts facts;
    return facts;
}

// Within major version 10, minor 3 gives 0, 6 gives 6, and 12 gives 10, because everything from 10
// up shares one kind. A major version of 0, from a failed reading, also gives 0.
int KindOf(std::int32_t major, std::int32_t minor) {
    if (major <= 9)
        return 0;
    if (minor >= 10)
        return 10;
    return minor >= 4 ? minor : 0;
}

const OsFacts& CurrentFacts() {
    OsFacts& facts = Facts();
    MutexLocker lock(facts.mutex);
    // The generation is taken before the values are read and stored with them. If the host changes
    // during the reading, the stored number is already old and the next call reads again.
    const std::uint64_t generation = mac::Host::generation();
    if (!facts.valid || facts.hostGeneration != generation) {
        const std::int32_t major = System::GetGestaltValue(kGestaltSystemVersionMajor);
        const std::int32_t minor = System::GetGestaltValue(kGestaltSystemVersionMinor);
        const std::int32_t bugFix = System::GetGestaltValue(kGestaltSystemVersionBugFix);
        facts.version = OsVersion(static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor),
                                  static_cast<std::uint16_t>(bugFix));
        facts.kind = KindOf(major, minor);
        facts.hostGeneration = generation;
        facts.valid = true;
    }
    return facts;
}

} // namespace

// ---- OsVersion ----

OsVersion OsVersion::FromMacOsX(std::uint16_t minor, std::uint16_t third, std::uint16_t fourth) noexcept {
    const bool known = minor >= 1 && minor <= 10;
    return OsVersion(known ? 10 : 0, known ? minor : 0, third, fourth, 0);
}

// Looks at all five parts: FromMacOsX(11, 2, 0) gives 0.0.2, which is not the empty version.
bool OsVersion::IsZero() const noexcept {
    return std::all_of(std::begin(parts_), std::end(parts_), [](std::uint16_t p) { return p == 0; });
}

// Parts compare as numbers, so 10.10 comes after 10.9, unlike in a comparison of their texts.
int OsVersion::Compare(const OsVersion& a, const OsVersion& b) noexcept {
    for (int i = 0; i < 5; ++i)
        if (a.parts_[i] != b.parts_[i])
            return a.parts_[i] < b.parts_[i] ? -1 : 1;
    return 0;
}

String OsVersion::ToString() const {
    int count = 5;
    // Only zeros at the end are dropped: 10.6.0.0.0 gives "10.6", but 10.0.8.0.0 gives "10.0.8".
    // Stopping at 1 lets the empty version print as "0".
    while (count > 1 && parts_[count - 1] == 0)
        --count;
    std::vector<String> pieces;
    for (int i = 0; i < count; ++i)
        pieces.push_back(String::FromInteger(parts_[i]));
    return String::Join(u'.', pieces);
}

OsVersion OsVersion::Parse(const String& text) {
    OsVersion version;
    Internal::ParseVersionParts(text, version.parts_, 5);
    return version;
}

// ---- System ----

std::int32_t System::GetGestaltValue(std::uint32_t selector) {
    return mac::Host::gestalt(selector);
}

OsVersion System::GetOsVersion() {
    return CurrentFacts().version;
}

int System::GetOsKind() {
    return CurrentFacts().kind;
}

String System::GetOsFriendlyName() {
    static const char* const kNames[] = {"Mac OS X 10.4", "Mac OS X 10.5", "Mac OS X 10.6", "Mac OS X 10.7",
                                         "Mac OS X 10.8", "Mac OS X 10.9", "Mac OS X 10.10"};
    const OsFacts& facts = CurrentFacts();
    // The table begins at kind 4, so kind 6 reads kNames[2]. The range test keeps kind 0 from
    // indexing in front of the table, and a new kind needs a new entry as well as a new upper
    // limit.
    const char* name = facts.kind >= 4 && facts.kind <= 10 ? kNames[facts.kind - 4] : "Mac OS (unsupported version)";
    return String::Join(u'.', String::FromAscii(name), String::FromInteger(facts.version.GetPart(2)));
}

int System::GetCurrentProcessId() {
    return mac::Task::currentProcessIdentifier();
}

String System::GetProcessPath(int processId) {
    return String::FromCFString(mac::Task::processLocation(processId));
}

int System::FindProcessByPath(const String& path) {
    if (path.IsEmpty())
        return 0;
    // A path inside an application bundle also finds the application when it is the bundle's executable.
    String bundlePath = Io::Internal::EnclosingApplicationBundle(path);
    if (!bundlePath.IsEmpty()) {
        // The bundle counts only when the path is its main executable; otherwise the path of a
        // helper tool inside the bundle would find the application instead.
        auto bundle = mac::Bundle::atPath(bundlePath.ToCFString());
        if (!bundle->exists() || bundle->executablePath() != path.ToCFString())
            bundlePath = String();
    }
    const std::string wanted = path.ToCFString();
    const std::string bundle = bundlePath.ToCFString();
    for (pid_t pid : mac::Task::processesOfThisMac()) {
        const std::string location = mac::Task::processLocation(pid);
        // Both empty tests matter: without them a process of unknown location would match the
        // empty bundle path.
        if (!location.empty() && (location == wanted || (!bundle.empty() && location == bundle)))
            return pid;
    }
    return 0;
}

int System::GetProcessState(int processId) {
    switch (mac::Task::processState(processId)) {
    case mac::ProcessState::Alive:
        return kProcessAlive;
    case mac::ProcessState::Zombie:
        return kProcessZombie;
    default:
        return kProcessNone;
    }
}

bool System::WaitForProcessExit(int processId, std::int64_t timeoutMs) {
    // 0 does not mean a quick check: it waits without limit. A zombie has ended, so it counts as
    // exited here and in the loop below.
    if (timeoutMs <= 0 || timeoutMs == kNoTimeLimit) {
        mac::Task::waitForProcessToEnd(processId);
        return GetProcessState(processId) != kProcessAlive;
    }
    // Sleeps through the clock in slices of at most 50 ms until the time-out is spent, so virtual
    // time runs out the wait as real time would.
    const std::uint64_t start = mac::Clock::monotonicMs();
    // The state is tested before the time, so a process that ends during the last slice still
    // gives true. A time-out of 120 ms sleeps 50, 50 and 20 ms if each sleep takes just its time.
    while (GetProcessState(processId) == kProcessAlive) {
        const std::uint64_t elapsed = mac::Clock::monotonicMs() - start;
        if (elapsed >= static_cast<std::uint64_t>(timeoutMs))
            return false;
        mac::Clock::sleepMs(std::min<std::uint64_t>(50, static_cast<std::uint64_t>(timeoutMs) - elapsed));
    }
    return true;
}

bool System::IsDebuggerAttached() {
    return mac::Task::debuggerAttached();
}

String System::GetPlatformProperty(const String& key) {
    const mac::Value property = mac::Host::platformProperty(key.ToCFString());
    if (property.isString())
        return String::FromCFString(property.string());
    if (property.isData() && !property.data().empty()) {
        const mac::Data& bytes = property.data();
        // Data may hold a zero-terminated text: the bytes 'M', 'a', 'c', 0, 0 give "Mac". Without
        // a zero byte, end is the end of the data and all of it is taken.
        const auto end = std::find(bytes.begin(), bytes.end(), 0);
        return String::FromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<std::int32_t>(end - bytes.begin()));
    }
    return String();
}

String System::GetProductName() {
    return GetPlatformProperty(String::FromAscii("product-name"));
}

String System::GetSerialNumber() {
    return GetPlatformProperty(String::FromAscii("IOPlatformSerialNumber"));
}

String System::GetModel() {
    return GetPlatformProperty(String::FromAscii("model"));
}

String System::GetManufacturer() {
    return GetPlatformProperty(String::FromAscii("manufacturer"));
}

bool System::IsRoot() {
    return mac::Host::runsAsRoot();
}

String System::GetUserName() {
    return String::FromCFString(mac::Host::currentUserName());
}

String System::GetFullUserName() {
    const String full = String::FromCFString(mac::Host::fullUserName());
    return full.IsEmpty() ? GetUserName() : full;
}

bool System::IsUserAdmin() {
    const String name = GetUserName();
    // The member names are compared byte by byte with the login name, case included. A name that
    // is empty or not ASCII is answered with false before the group is read.
    if (name.IsEmpty() || !name.IsAscii())
        return false;
    const std::string ascii = name.ToCFString();
    for (const std::string& member : mac::Host::groupMembers("admin"))
        if (member == ascii)
            return true;
    return false;
}

} // namespace Qel
