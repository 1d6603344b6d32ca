// The tool's serve mode, in-process on the small world: one stream of framed requests answered in
// order with what single runs answer, the state carried from one command to the next, and bad
// requests and bad frames.

#include "WifiTool.h"
#include "WifiToolServe.h"

#include "mac/Journal.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace wifitool {
namespace {

using mac::Value;

// Builds one request dictionary. "Input" is set just when the caller gives it, so a request
// without input stays distinct from one whose input is an empty text.
Value request(const std::vector<std::string>& arguments, const std::optional<std::string>& input = std::nullopt) {
    mac::Array args(arguments.begin(), arguments.end());
    Value r = Value::dictionary({{"Arguments", Value(std::move(args))}});
    if (input)
        r.set("Input", *input);
    return r;
}

// Serves the frames and reads the answers back; status is serve's.
struct Served {
    int status = -1;
    std::vector<Value> answers;
    std::string rest; // output that is no whole frame
};

// Runs serve over string streams, then takes its output apart frame by frame: a line with the
// decimal length, then that many bytes. What does not form a whole frame stays in rest, which lets
// a test check that nothing stray was written between or after the answers.
Served serveText(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    Served served;
    served.status = serve(in, out);
    std::string text = out.str();
    for (;;) {
        const auto newline = text.find('\n');
        if (newline == std::string::npos)
            break;
        auto length = frameLength(text.substr(0, newline));
        // A newline was found, so the subtraction cannot wrap below zero. For "3\nxy" it gives 4 -
        // 1 - 1 = 2 bytes of body, less than 3, so the loop stops and the cut frame, length line
        // included, ends up in rest.
        if (!length || text.size() - newline - 1 < *length)
            break;
        auto answer = mac::tryParsePlist(text.substr(newline + 1, *length));
        // A body that does not parse is kept as a null value instead of being dropped, so answer n
        // still belongs to request n.
        served.answers.push_back(answer ? *answer : Value());
        text.erase(0, newline + 1 + *length);
    }
    served.rest = text;
    return served;
}

// Nothing separates the frames; the length line of each one tells the reader where the next
// begins.
std::string frames(const std::vector<Value>& requests) {
    std::string text;
    for (const auto& r : requests)
        text += encodeFrame(r);
    return text;
}

class WifiToolServeTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts on its own root. Several
    // serveText calls within one test share that root and its journal.
    testsupport::TempRoot root_;
};

TEST_F(WifiToolServeTest, OneStreamAnswersEachCommandInOrderAndKeepsTheWorldBetweenThem) {
    // The order matters. The wrong password comes before the right one, so the later join shows
    // that a failure does not block the stream, and the profile is saved before the power goes
    // off, since power on has to find it to join again.
    const Served served = serveText(frames({
        request({"version"}),
        request({"join", "--ssid", "TestNet", "--password-stdin"}, "not-the-key"),
        request({"join", "--ssid", "TestNet", "--password-stdin"}, "test-password"),
        request({"current"}),
        request({"save-profile", "--ssid", "TestNet", "--index", "0", "--type", "WPA2", "--password-stdin"},
                "test-password"),
        request({"power", "off"}),
        request({"power", "on"}),
        request({"current"}),
        request({"teleport"}),
    }));
    EXPECT_EQ(served.status, 0);
    EXPECT_EQ(served.rest, "");
    // This must be an ASSERT: the lines below index up to a[8] and would read past the end of a
    // shorter vector.
    ASSERT_EQ(served.answers.size(), 9u);
    const auto& a = served.answers;
    EXPECT_EQ(a[0]["VersionInfo"]["Version"].asString(), kToolVersion);
    EXPECT_EQ(a[1]["Error"].asString(), "wrong password");
    EXPECT_TRUE(a[2]["Result"].asBool());
    EXPECT_EQ(a[3]["Network"]["SSID"].asString(), "TestNet");
    EXPECT_TRUE(a[4]["Result"].asBool());
    EXPECT_TRUE(a[5]["Result"].asBool());
    EXPECT_TRUE(a[6]["Result"].asBool());
    EXPECT_EQ(a[7]["Network"]["SSID"].asString(), "TestNet") << "power on joined the saved profile again";
    // An unknown command is answered and journalled as well. Of the nine requests only version
    // leaves no entry, which gives the eight counted below.
    EXPECT_EQ(a[8]["Error"].asString(), "unknown command teleport");
    // Every command on the document is journalled as a single run journals it.
    EXPECT_EQ(mac::Journal::entries("WiFiTool").size(), 8u);
}

TEST_F(WifiToolServeTest, ARequestOfTheWrongFormIsRefusedAndTheNextOneStillAnswered) {
    struct Case {
        const char* name;
        Value request;
    } cases[] = {
        {"not a dictionary", Value::array({"version"})},
        {"no arguments", Value::dictionary({{"Input", "x"}})},
        {"arguments not a list", Value::dictionary({{"Arguments", "version"}})},
        {"an argument not a text", Value::dictionary({{"Arguments", Value::array({"scan", 7})}})},
        {"input not a text", Value::dictionary({{"Arguments", Value::array({"version"})}, {"Input", 1}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The good request behind the bad one is the real check: it is answered only if serve
        // consumed the bad frame exactly and went on reading.
        const Served served = serveText(frames({c.request, request({"version"})}));
        EXPECT_EQ(served.status, 0);
        ASSERT_EQ(served.answers.size(), 2u);
        EXPECT_FALSE(served.answers[0]["Result"].asBool());
        EXPECT_EQ(served.answers[0]["Error"].asString(), "bad request");
        EXPECT_TRUE(served.answers[1]["Result"].asBool());
    }
    // A frame whose body is no property list is such a request too.
    const Served garbage = serveText("3\nxyz" + frames({request({"version"})}));
    // The length line "3" is well formed and its three bytes are there, so serve knows where the
    // next frame starts although the body means nothing. That is why this is a bad request and not
    // the end of the serving.
    ASSERT_EQ(garbage.answers.size(), 2u);
    EXPECT_EQ(garbage.answers[0]["Error"].asString(), "bad request");
    EXPECT_TRUE(garbage.answers[1]["Result"].asBool());
    // Covers all the cases above, as they share one root. One of them names scan, which would have
    // left an entry had it run; version leaves none.
    EXPECT_TRUE(mac::Journal::entries("WiFiTool").empty());
}

TEST_F(WifiToolServeTest, AFrameThatCannotBeReadEndsTheServingAfterTheAnswersBeforeIt) {
    const std::string first = frames({request({"version"})});
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"length not a number", "twelve\n<plist/>"},
        {"negative length", "-5\n"},
        {"empty length line", "\n"},
        {"length over the limit", std::to_string(kMaxFrameBytes + 1) + "\n"},
        {"body cut short", "500\n<?xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The unreadable text stands between two good frames, so one answer with status 1 shows
        // that the second good frame was not served. In the "500" case the trailing frame counts
        // towards the body, so it must stay shorter than the 495 bytes still wanted after "<?xml";
        // a longer one would complete the body.
        const Served served = serveText(first + c.text + first);
        EXPECT_EQ(served.status, 1);
        ASSERT_EQ(served.answers.size(), 1u);
        EXPECT_TRUE(served.answers[0]["Result"].asBool());
    }
    // Input that ends where a length line would begin is a normal end, hence status 0 and not 1.
    const Served empty = serveText("");
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.answers.empty());
}

} // namespace
} // namespace wifitool
