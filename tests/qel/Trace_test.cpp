/*
 * Registers listeners on the process-wide trace list, sends traces and compares what arrives: the
 * text, the order, and what happens on removal, on calls from inside a listener and from several
 * threads. The list works with the listeners' addresses, so a listener has to outlive its
 * registration. Each test therefore declares its listeners first and a ListenerScope after them,
 * and the scope empties the list before and after the test.
 */
#include "qel/Trace.h"

#include "qel/Guid.h"
#include "qel/Version.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Qel::String;
using QelTest::S;

namespace {

// Keeps its own messages with their level, and also writes to a journal that several listeners may
// share. The journal shows the order between listeners, which separate lists could not. Without a
// journal only the own list is filled.
struct TraceListener : Qel::ITraceCallback {
    explicit TraceListener(std::string name, std::vector<std::string>* journal = nullptr)
        : name(std::move(name)), journal(journal) {}
    void OnTrace(std::int32_t level, const String& message) override {
        messages.push_back(std::to_string(level) + ":" + message.ToNSString());
        if (journal)
            journal->push_back(name + " " + message.ToNSString());
    }
    // Removal goes into the same journal as the messages, so a test can see where it falls among
    // them.
    void OnTraceRemoved() override {
        ++removed;
        if (journal)
            journal->push_back(name + " removed");
    }
    std::string name;
    std::vector<std::string>* journal;
    std::vector<std::string> messages;
    int removed = 0;
};

// Takes every listener off the process-wide list when it goes; declared after a test's listeners, so
// it goes before them.
struct ListenerScope {
    // Clears the list at the start too, so a listener left over from earlier in the process gets
    // nothing from this test.
    ListenerScope() { Qel::Internal::RemoveAllTraceCallbacks(); }
    // Removal calls OnTraceRemoved on the listeners, so they must still be alive at this point.
    ~ListenerScope() { Qel::Internal::RemoveAllTraceCallbacks(); }
};

// The fixture has no TearDown for the clean-up: that would run after the test body's locals, the
// listeners among them, are gone.
class TraceTest : public testing::Test {};

} // namespace

TEST_F(TraceTest, ListenersGetTracesInOrderAndATwiceAddedOneOnce) {
    std::vector<std::string> journal;
    TraceListener first("first", &journal), second("second", &journal);
    ListenerScope scope;
    Qel::AddTraceCallback(&first);
    Qel::AddTraceCallback(&second);
    // Adding a listener again changes nothing: it keeps its first place and still gets each
    // message once. A null listener is ignored.
    Qel::AddTraceCallback(&first);
    Qel::AddTraceCallback(nullptr);
    Qel::Trace(Qel::TraceLevelError, "one");
    Qel::Trace(Qel::TraceLevelVerbose, "two %1", "x");
    EXPECT_EQ(journal, (std::vector<std::string>{"first one", "second one", "first two x", "second two x"}));
    EXPECT_EQ(first.messages, (std::vector<std::string>{"0:one", "3:two x"}));
}

TEST_F(TraceTest, ArgumentsAreFormattedIntoTheMessage) {
    TraceListener recorder("r");
    ListenerScope scope;
    Qel::AddTraceCallback(&recorder);
    const std::uint8_t bytes[] = {0xDE, 0xAD, 0x01};
    // Each argument type has its own text form: the Guid is parsed from lower case without braces
    // and written in upper case with them, bytes are spaced hex pairs, and %% is a single percent
    // sign.
    Qel::Trace(1, "%1|%2|%3|%4|%5|%6|%%", S("caf\xC3\xA9"), "raw", -42, Qel::Version(0, 6, 0, 0),
               Qel::Guid::Parse(S("00112233-4455-6677-8899-aabbccddeeff")), Qel::ByteArray::FromData(bytes, 3));
    // A placeholder with no argument, %9 here, becomes empty text and doesn't spoil the rest of
    // the message.
    Qel::Trace(2, "no %1 placeholders filled %9", 7);
    Qel::Trace(2, "100%");            // unformatted form: the text as it is
    Qel::Trace(2, "bad % here", "x"); // a malformed format gives an empty message
    // The two UTF-8 bytes of the last letter each become U+FFFD, written EF BF BD. The same text
    // passed as a String argument above comes through whole.
    Qel::Trace(0, "caf\xC3\xA9");     // the format is ASCII
    ASSERT_EQ(recorder.messages.size(), 5u);
    EXPECT_EQ(recorder.messages[0], "1:caf\xC3\xA9|raw|-42|0.6.0.0|{00112233-4455-6677-8899-AABBCCDDEEFF}|DE AD 01|%");
    EXPECT_EQ(recorder.messages[1], "2:no 7 placeholders filled ");
    EXPECT_EQ(recorder.messages[2], "2:100%");
    EXPECT_EQ(recorder.messages[3], "2:");
    EXPECT_EQ(recorder.messages[4], "0:caf\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Both calls are made while a delivery is under way, so the trace code must neither wait for its
// own lock nor lose its place when the list grows.
TEST_F(TraceTest, AListenerMayTraceAndAddListenersFromInside) {
    struct Echo : Qel::ITraceCallback {
        void OnTrace(std::int32_t level, const String& message) override {
            seen.push_back(message.ToNSString());
            // Only level 0 is echoed. The echo has level 1, so it comes back here once and the
            // nesting ends.
            if (level == 0) {
                Qel::AddTraceCallback(late);
                Qel::Trace(1, "echo of %1", message);
            }
        }
        void OnTraceRemoved() override {}
        Qel::ITraceCallback* late = nullptr;
        std::vector<std::string> seen;
    } echo;
    TraceListener late("late");
    echo.late = &late;
    ListenerScope scope;
    Qel::AddTraceCallback(&echo);
    Qel::Trace(0, "original");
    EXPECT_EQ(echo.seen, (std::vector<std::string>{"original", "echo of original"}));
    // The listener added during delivery gets the next message: the nested echo.
    EXPECT_EQ(late.messages, (std::vector<std::string>{"1:echo of original"}));
}

TEST_F(TraceTest, RemovingAllCallsEveryListenerFromTheFront) {
    std::vector<std::string> journal;
    TraceListener a("a", &journal), b("b", &journal);
    ListenerScope scope;
    Qel::AddTraceCallback(&a);
    Qel::AddTraceCallback(&b);
    Qel::Internal::RemoveAllTraceCallbacks();
    EXPECT_EQ(journal, (std::vector<std::string>{"a removed", "b removed"}));
    // With the list empty, a trace goes nowhere and the journal keeps its two removal lines.
    Qel::Trace(0, "nobody listens");
    EXPECT_EQ(journal.size(), 2u);
    Qel::AddTraceCallback(&a); // may be added again afterwards
    Qel::Trace(0, "back");
    EXPECT_EQ(journal.back(), "a back");
}

TEST_F(TraceTest, TracesFromManyThreadsAreDeliveredOneAtATime) {
    struct Serial : Qel::ITraceCallback {
        void OnTrace(std::int32_t level, const String& message) override {
            // If the flag was already set, another thread is inside. The other members are plain,
            // not atomic, because they rely on the serial delivery that is being tested.
            if (inside.exchange(true))
                overlapped = true;
            std::int32_t value = 0;
            message.ParseInteger(&value);
            // The level is the sending thread's number, so order is checked per thread; messages
            // of different threads may interleave. Starting from -1 lets the first value, 0, pass.
            if (value <= last[level])
                outOfOrder = true;
            last[level] = value;
            ++count;
            inside = false;
        }
        void OnTraceRemoved() override {}
        std::atomic<bool> inside{false};
        bool overlapped = false;
        bool outOfOrder = false;
        std::int32_t last[4] = {-1, -1, -1, -1};
        int count = 0;
    } serial;
    ListenerScope scope;
    Qel::AddTraceCallback(&serial);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The number is captured by value, since t changes while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i)
                Qel::Trace(t, "%1", i);
        });
    }
    for (std::thread& t : threads)
        t.join();
    // The counters are read after all threads have been joined: 4 threads with 2000 traces each
    // make 8000.
    EXPECT_EQ(serial.count, 8000);
    EXPECT_FALSE(serial.overlapped);
    EXPECT_FALSE(serial.outOfOrder);
}
