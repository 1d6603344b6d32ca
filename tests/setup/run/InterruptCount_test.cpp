// Which of the signals that reach Setup are requests to stop: a copy its launcher passes on (from the parent)
// pairs with the original the process group got; a person's second Ctrl-C is a request of its own; a hang-up is
// one, however often it arrives.
#include "setup/run/InterruptWatcher.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

struct Arrival {
    int signal;
    bool fromParent;
};

TEST(InterruptCount, EachRequestToStopOnce) {
    const struct {
        const char* what;
        std::vector<Arrival> arrivals;
        std::vector<int> added; // requests added by each arrival
    } cases[] = {
        {"a signal from elsewhere", {{SIGINT, false}}, {1}},
        {"a signal the launcher passes on", {{SIGTERM, true}}, {1}},
        {"the group's and the launcher's copy", {{SIGTERM, false}, {SIGTERM, true}}, {1, 0}},
        {"the copy first", {{SIGINT, true}, {SIGINT, false}}, {1, 0}},
        {"a second Ctrl-C", {{SIGINT, false}, {SIGINT, true}, {SIGINT, false}}, {1, 0, 1}},
        {"two Ctrl-C before the copy", {{SIGINT, false}, {SIGINT, false}, {SIGINT, true}}, {1, 1, 0}},
        {"the launcher passing on two", {{SIGTERM, true}, {SIGTERM, true}}, {1, 1}},
        {"another signal", {{SIGINT, false}, {SIGTERM, true}}, {1, 1}},
        {"hang-ups", {{SIGHUP, false}, {SIGHUP, true}, {SIGHUP, false}, {SIGHUP, true}}, {1, 0, 0, 0}},
        {"a hang-up after Ctrl-C", {{SIGINT, false}, {SIGHUP, false}}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setuprun::InterruptCount count;
        std::vector<int> added;
        for (const Arrival& arrival : c.arrivals)
            added.push_back(count.arrived(arrival.signal, arrival.fromParent));
        EXPECT_EQ(added, c.added);
    }
}

} // namespace
