/*
 * Runs UrlDownload against scripted replies from a local HTTP server and checks what is left on
 * disk as well as what the delegate heard. The fixture's download() starts a transfer and waits
 * for its end, while the failure and cancel tests start their own because they must steer it while
 * it runs. The last two tests need no server: they check that a credential's description hides the
 * password and how the shared storage picks its default.
 */
#include "mac/url/UrlDownload.h"

#include "mac/url/UrlCredential.h"
#include "mac/url/UrlTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using mac::UrlDownload;
using mac::UrlRequest;
using testsupport::CannedReply;
using urltest::serveUntil;

constexpr const char* kDestination = "/Library/Application Support/Tarvolk/update";

// The data callback adds to received and leaves calls alone, so the expected lists do not depend
// on how the body was split into pieces.
class RecordingDownloadDelegate : public mac::UrlDownloadDelegate {
public:
    std::vector<std::string> calls;
    std::uint64_t received = 0;
    mac::ErrorRef error;
    // Set on finish and on failure alike, because the waiting loops look at nothing else. A
    // cancelled download sets it in neither way.
    bool ended = false;

    void downloadDidReceiveResponse(UrlDownload&, const mac::UrlResponse& response) override {
        calls.push_back("response " + std::to_string(response.statusCode));
    }
    void downloadDidReceiveDataOfLength(UrlDownload&, std::uint64_t length) override { received += length; }
    void downloadDidFinish(UrlDownload&) override {
        calls.push_back("finish");
        ended = true;
    }
    void downloadDidFailWithError(UrlDownload&, const mac::ErrorRef& e) override {
        calls.push_back("fail " + std::to_string(e->code()));
        error = e;
        ended = true;
    }
};

class UrlDownloadTest : public urltest::UrlLoadingTest {
protected:
    void SetUp() override {
        UrlLoadingTest::SetUp();
        // A fatal failure inside the base SetUp() returns only from that function, so it has to be
        // checked here before root_ is used.
        if (HasFatalFailure())
            return;
        std::filesystem::create_directories(root_.host("/Library/Application Support/Tarvolk"));
    }
    std::shared_ptr<RecordingDownloadDelegate> download(const UrlRequest& request,
                                                        const std::string& destination = kDestination) {
        auto delegate = std::make_shared<RecordingDownloadDelegate>();
        download_ = UrlDownload::start(request, destination, delegate);
        EXPECT_TRUE(serveUntil([&] { return delegate->ended; }));
        return delegate;
    }
    bool destinationExists() const { return std::filesystem::exists(root_.host(kDestination)); }

    std::shared_ptr<UrlDownload> download_;
};

TEST_F(UrlDownloadTest, WritesTheBodyOverAnExistingFile) {
    // The old text is 42 bytes and the new body 12, so a write that did not cut the file first
    // would leave 30 old bytes at the end.
    root_.writeFile(kDestination, "an older and much longer file that must go");
    server_.enqueue(CannedReply::redirect(302, "/files/update.zip"));
    server_.enqueue(CannedReply::make(200, "PK zip bytes", "application/zip"));
    auto delegate = download(UrlRequest::requestWithURL(server_.url("/download")));
    // The redirect is followed without a response callback; only the final 200 is reported.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"response 200", "finish"}));
    EXPECT_EQ(delegate->received, 12u);
    EXPECT_EQ(root_.readFile(kDestination), "PK zip bytes");
}

TEST_F(UrlDownloadTest, ErrorPagesAreDownloadedToo) {
    server_.enqueue(CannedReply::make(404, "not here", "text/plain"));
    auto delegate = download(UrlRequest::requestWithURL(server_.url("/missing")));
    // A 404 counts as a finished download, and its page replaces whatever the destination held.
    // Callers must check the status themselves.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"response 404", "finish"}));
    EXPECT_EQ(root_.readFile(kDestination), "not here");
}

TEST_F(UrlDownloadTest, FailureDeletesThePartialFile) {
    struct Case {
        const char* name;
        CannedReply reply;
        double timeout;
        std::int64_t code;
        // A null pointer means that no file may exist. The cut-short case loses the earlier file
        // too, since the download had already begun to replace it.
        const char* left; // what is at the destination afterwards
    };
    CannedReply truncated = CannedReply::truncated("only part of it", 1000);
    CannedReply stalled = CannedReply::stalled();
    const Case cases[] = {
        {"stalled before any byte: the earlier file stays", stalled, 120.0, mac::kURLErrorTimedOut, "old"},
        {"cut short", truncated, 120.0, mac::kURLErrorNetworkConnectionLost, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, so both start with an earlier file in place.
        root_.writeFile(kDestination, "old");
        server_.enqueue(c.reply);
        UrlRequest request = UrlRequest::requestWithURL(server_.url("/download"),
                                                        mac::UrlCachePolicy::ReloadIgnoringLocalCacheData, c.timeout);
        // Taken before the start, so the difference below covers the whole time-out.
        const std::uint64_t before = mac::Clock::monotonicMs();
        auto delegate = std::make_shared<RecordingDownloadDelegate>();
        download_ = UrlDownload::start(request, kDestination, delegate);
        // The download's own loop turns here; a stalled server lets the clock run to the time-out.
        while (!delegate->ended)
            mac::MainLoop::main().runMode(mac::kDefaultRunLoopMode, mac::Clock::monotonicMs() + 1000);
        ASSERT_NE(delegate->error, nullptr);
        EXPECT_EQ(delegate->error->code(), c.code);
        if (c.left)
            EXPECT_EQ(root_.readFile(kDestination), c.left);
        else
            EXPECT_FALSE(destinationExists());
        if (c.code == mac::kURLErrorTimedOut) {
            // The time-out is given in seconds and the clock counts milliseconds: 120.0 becomes
            // 120000. The match can be exact because the test clock moves only as the loop lets
            // it.
            EXPECT_EQ(mac::Clock::monotonicMs() - before, 120'000u);
        }
        // Lets go of the held request before the next case uses the same server.
        server_.releaseStalls();
    }
}

TEST_F(UrlDownloadTest, CancelDeletesThePartialFileAndReportsNothing) {
    // The rest of the body waits until the test is over, so the cancel always lands mid-body.
    CannedReply slow = CannedReply::make(200, {}, "application/zip");
    slow.chunks = {"first part ", "second part"};
    slow.holdAfterFirstChunk = true;
    server_.enqueue(slow);
    auto delegate = std::make_shared<RecordingDownloadDelegate>();
    download_ = UrlDownload::start(UrlRequest::requestWithURL(server_.url("/")), kDestination, delegate);
    // Once the first bytes are counted, the file must already exist: data goes to the destination
    // as it arrives, not at the end.
    ASSERT_TRUE(serveUntil([&] { return delegate->received > 0; }));
    EXPECT_TRUE(destinationExists());
    download_->cancel();
    // Gives callbacks that were already queued a chance to run, so the list below shows that none
    // gets through after the cancel.
    mac::MainLoop::main().drain();
    EXPECT_FALSE(destinationExists());
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"response 200"});
}

TEST_F(UrlDownloadTest, DestinationOutsideTheRootFails) {
    // The path climbs above the test root, so it cannot be mapped to a file inside it.
    auto delegate = download(UrlRequest::requestWithURL(server_.url("/")), "/../../outside");
    ASSERT_NE(delegate->error, nullptr);
    EXPECT_EQ(delegate->error->code(), mac::kURLErrorCannotCreateFile);
    // The destination is checked before anything is sent, which is why no reply is queued.
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST(UrlCredential, DescriptionsNeverShowThePassword) {
    mac::UrlCredential credential("admin", "s3cr3t-pass", mac::UrlCredentialPersistence::ForSession);
    // Searches for the first part of the password only, so a shortened form of it would be caught
    // too.
    EXPECT_EQ(credential.description().find("s3cr3t"), std::string::npos);
    EXPECT_NE(credential.description().find("admin"), std::string::npos);
}

TEST(UrlCredential, StorageKeepsCredentialsPerSpace) {
    auto& storage = mac::UrlCredentialStorage::sharedCredentialStorage();
    // The storage is shared by the whole process. It is emptied here and again at the end, so that
    // entries do not pass between tests.
    storage.removeAllCredentials();
    // Host and protocol are written in mixed case on purpose: spaces compare equal whatever the
    // case. otherPort differs in its port, which is enough to make it a separate space.
    mac::UrlProtectionSpace space("Router.LAN", 80, "HTTP", "Router", mac::kURLAuthenticationMethodHTTPBasic);
    mac::UrlProtectionSpace otherPort("router.lan", 8080, "http", "Router", mac::kURLAuthenticationMethodHTTPBasic);
    EXPECT_EQ(space,
              mac::UrlProtectionSpace("router.lan", 80, "http", "Router", mac::kURLAuthenticationMethodHTTPBasic));

    // A credential with persistence None is not kept, so the lookup that follows finds nothing.
    storage.setCredential(mac::UrlCredential("nobody", "x", mac::UrlCredentialPersistence::None), space);
    EXPECT_FALSE(storage.defaultCredentialForProtectionSpace(space));
    storage.setCredential(mac::UrlCredential("admin", "a", mac::UrlCredentialPersistence::ForSession), space);
    // The first credential stored becomes the default, and adding a second does not displace it.
    storage.setCredential(mac::UrlCredential("user", "u", mac::UrlCredentialPersistence::Permanent), space);
    EXPECT_EQ(storage.defaultCredentialForProtectionSpace(space)->user(), "admin");
    EXPECT_EQ(storage.credentialsForProtectionSpace(space).size(), 2u);
    EXPECT_FALSE(storage.defaultCredentialForProtectionSpace(otherPort));
    // "user" is already stored, so this only moves the default over from "admin".
    storage.setDefaultCredential(mac::UrlCredential("user", "u", mac::UrlCredentialPersistence::Permanent), space);
    EXPECT_EQ(storage.defaultCredentialForProtectionSpace(space)->user(), "user");
    // Removing the default does not promote another: "admin" is still stored, so the size is 1,
    // but the space has no default until one is set.
    storage.removeCredential(mac::UrlCredential("user", "u", mac::UrlCredentialPersistence::Permanent), space);
    EXPECT_FALSE(storage.defaultCredentialForProtectionSpace(space));
    EXPECT_EQ(storage.credentialsForProtectionSpace(space).size(), 1u);
    storage.removeAllCredentials();
}

} // namespace
