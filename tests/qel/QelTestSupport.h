#pragma once
// Helpers shared by the Qel tests: readable failure output for Strings and byte arrays, and short
// ways to make them from literals.

#include "qel/ByteArray.h"
#include "qel/String.h"
#include "qel/Time.h"
#include "qel/Trace.h"

#include "mac/Clock.h"
#include "mac/Value.h"
#include "support/TempRoot.h"

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Qel {

inline void PrintTo(const String& s, std::ostream* os) {
    *os << '"' << s.ToCFString() << '"';
}

inline void PrintTo(const ByteArray& b, std::ostream* os) {
    static const char digits[] = "0123456789ABCDEF";
    *os << '[';
    for (std::int32_t i = 0; i < b.GetLength(); ++i)
        *os << (i ? " " : "") << digits[b.GetByteAt(i) >> 4] << digits[b.GetByteAt(i) & 15];
    *os << ']';
}

inline void PrintTo(const Time& t, std::ostream* os) {
    if (t.IsNull())
        *os << "null time";
    else
        *os << t.ToIso8601String().ToCFString() << " (" << t.GetAbsoluteTime() << ")";
}

inline void PrintTo(const Duration& d, std::ostream* os) {
    *os << d.GetMilliseconds() << " ms";
}

} // namespace Qel

namespace QelTest {

// Virtual time standing at a UTC instant until the test moves it.
class VirtualWallClock {
public:
    explicit VirtualWallClock(std::chrono::system_clock::time_point start) : mode_(mac::ClockMode::Virtual) {
        mac::Clock::setVirtualWallStart(start);
    }

private:
    mac::ScopedClockMode mode_;
};

inline std::chrono::system_clock::time_point Utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

// A time given by its UTC calendar date and clock time.
inline Qel::Time At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0) {
    return Qel::Time::FromDateTime(Qel::DateTime::Create(year, month, day, hour, minute, second, millisecond));
}

// The small test world with some facts of its host replaced ("TimeZone", "Languages", "Locale").
inline mac::Value WorldWithHost(const mac::Dictionary& facts) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value host = world["Host"];
    for (const auto& [key, value] : facts)
        host.set(key, value);
    world.set("Host", host);
    return world;
}

// The library's traces while it lives, as "level:message"; it is the only listener meanwhile.
class TraceRecorder : public Qel::ITraceCallback {
public:
    TraceRecorder() {
        Qel::Internal::RemoveAllTraceCallbacks();
        Qel::AddTraceCallback(this);
    }
    ~TraceRecorder() override { Qel::Internal::RemoveAllTraceCallbacks(); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    void OnTraceRemoved() override {}
    void OnTrace(std::int32_t level, const Qel::String& message) override {
        messages.push_back(std::to_string(level) + ":" + message.ToNSString());
    }
    // The messages so far, and a fresh start.
    std::vector<std::string> Take() { return std::exchange(messages, {}); }

    std::vector<std::string> messages;
};

inline Qel::String S(const char* utf8) {
    return Qel::String::FromUtf8(utf8);
}

inline Qel::String U(std::u16string units) {
    return Qel::String::FromUtf16LittleEndian(units.data(), static_cast<std::int32_t>(units.size()));
}

inline std::u16string Units(const Qel::String& s) {
    return std::u16string(s.GetBuffer(), static_cast<std::size_t>(s.GetLength()));
}

inline Qel::ByteArray Bytes(std::vector<std::uint8_t> bytes) {
    return Qel::ByteArray::FromData(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

inline std::vector<std::uint8_t> ToVector(const Qel::ByteArray& b) {
    return std::vector<std::uint8_t>(b.GetData(), b.GetData() + b.GetLength());
}

inline std::vector<std::string> Texts(const std::vector<Qel::String>& parts) {
    std::vector<std::string> out;
    for (const Qel::String& part : parts)
        out.push_back(part.ToNSString());
    return out;
}

} // namespace QelTest
