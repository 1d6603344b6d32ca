#pragma once
// Shared by the URL loading tests: a fixture with a temporary root, virtual time and the test thread
// as the main thread; serving the main loop without moving the clock; a delegate that records what a
// connection told it.

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/url/UrlConnection.h"
#include "mac/url/UrlCredential.h"
#include "support/CannedHttpServer.h"
#include "support/ServeMainLoop.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace urltest {

// Generous: only a broken build ever waits this long.
constexpr auto kEventLimit = std::chrono::seconds(30);

// Runs what the main loop has (without moving virtual time) until pred holds; false when nothing
// made it hold within kEventLimit of real time.
inline bool serveUntil(const std::function<bool()>& pred) {
    return testsupport::serveMainLoopUntil(pred, kEventLimit);
}

class UrlLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
        mac::UrlCredentialStorage::sharedCredentialStorage().removeAllCredentials();
        start_ = mac::Clock::monotonicMs();
    }
    void TearDown() override {
        server_.releaseStalls();
        mac::MainLoop::main().drain();
        mac::UrlCredentialStorage::sharedCredentialStorage().removeAllCredentials();
    }
    std::uint64_t elapsed() const { return mac::Clock::monotonicMs() - start_; }

    testsupport::TempRoot root_;
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    testsupport::CannedHttpServer server_;
    std::uint64_t start_ = 0;
};

// Records the calls of a URL connection in order, as text, with what came with them.
class RecordingDelegate : public mac::UrlConnectionDelegate {
public:
    std::vector<std::string> calls;
    std::vector<mac::UrlResponse> redirects; // redirect responses seen by connectionWillSendRequest
    std::vector<mac::UrlRequest> proposed;   // requests proposed for redirects
    std::optional<mac::UrlResponse> response;
    mac::Data body;
    mac::ErrorRef error;
    bool finished = false;
    bool failed = false;
    std::uint64_t endedAtMs = 0;
    bool refuseRedirects = false;
    bool takesChallenges = false;
    std::function<void(const mac::UrlAuthenticationChallengeRef&)> onChallenge;
    std::vector<mac::UrlAuthenticationChallengeRef> challenges;

    bool ended() const { return finished || failed; }

    std::optional<mac::UrlRequest> connectionWillSendRequest(mac::UrlConnection&, const mac::UrlRequest& request,
                                                             const mac::UrlResponse* redirectResponse) override {
        calls.push_back(redirectResponse ? "redirect" : "willSend");
        if (!redirectResponse)
            return request;
        redirects.push_back(*redirectResponse);
        proposed.push_back(request);
        if (refuseRedirects)
            return std::nullopt;
        return request;
    }
    void connectionDidReceiveResponse(mac::UrlConnection&, const mac::UrlResponse& r) override {
        calls.push_back("response " + std::to_string(r.statusCode));
        response = r;
    }
    void connectionDidReceiveData(mac::UrlConnection&, const mac::Data& data) override {
        if (calls.empty() || calls.back() != "data")
            calls.push_back("data");
        body.insert(body.end(), data.begin(), data.end());
    }
    void connectionDidFailWithError(mac::UrlConnection&, const mac::ErrorRef& e) override {
        calls.push_back("fail " + std::to_string(e->code()));
        error = e;
        failed = true;
        endedAtMs = mac::Clock::monotonicMs();
    }
    void connectionDidFinishLoading(mac::UrlConnection&) override {
        calls.push_back("finish");
        finished = true;
        endedAtMs = mac::Clock::monotonicMs();
    }
    bool respondsToDidReceiveAuthenticationChallenge() const override { return takesChallenges; }
    void connectionDidReceiveAuthenticationChallenge(mac::UrlConnection&,
                                                     const mac::UrlAuthenticationChallengeRef& challenge) override {
        calls.push_back("challenge " + std::to_string(challenge->previousFailureCount()));
        challenges.push_back(challenge);
        if (onChallenge)
            onChallenge(challenge);
    }

    std::string text() const { return std::string(body.begin(), body.end()); }
};

inline mac::Data bytes(const std::string& text) {
    return mac::Data(text.begin(), text.end());
}

} // namespace urltest
