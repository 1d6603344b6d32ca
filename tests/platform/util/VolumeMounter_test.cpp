/*
 * Mounts volumes from simulated servers and checks the outcome through notifications. The servers,
 * their shares and the mounted volumes are kept in one WorldState document. A mount starts with
 * initWithURL and mountVolume and finishes when the main loop is drained in its default mode,
 * while a malformed or unsupported URL is refused inside mountVolume itself. Either way one
 * notification carries the URL with a reference number or an error, and the fixture collects it in
 * heard_. The mounter has to stay alive until the loop has run.
 */
#include "platform/util/VolumeMounter.h"

#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using mac::Value;
namespace fs = std::filesystem;

constexpr const char* kPassword = "s3cret-Pass";

class VolumeMounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        // The main loop is shared by the whole process, so it is reset both before and after each
        // test.
        mac::MainLoop::main().reset();
        // The document holds a digest of alice's password, not the password, which lets a later
        // test search the file for the plain text.
        const Value media =
            Value::dictionary({{"Users", Value::dictionary({{"alice", mac::serverPasswordDigest(kPassword)}})}});
        // nas.home speaks only afp and smb, with Public open to guests and Media reserved for
        // alice. files.home lists no schemes, and its share name contains a slash.
        mac::WorldState::write(
            mac::kServersDocument,
            Value::dictionary(
                {{"Hosts", Value::dictionary({
                               {"nas.home", Value::dictionary({
                                                {"Schemes", Value::array({"afp", "smb"})},
                                                {"Shares", Value::dictionary({
                                                               {"Public", Value::dictionary({{"Guest", true}})},
                                                               {"Media", media},
                                                           })},
                                            })},
                               {"files.home", Value::dictionary({
                                                  {"Shares", Value::dictionary({{"export/photos", media}})},
                                              })},
                           })}}));
        // The observer holds a pointer to the fixture. TearDown must remove it, or a later
        // notification would write to a destroyed heard_.
        token_ = mac::NotificationCenter::defaultCenter().addObserver(
            VolumeMountingCompleteNotification, [this](const mac::Notification& n) { heard_.push_back(n); });
    }

    void TearDown() override {
        mac::NotificationCenter::defaultCenter().removeObserver(token_);
        mac::MainLoop::main().reset();
    }

    // Mounts and runs the loop until the mount has finished; the one notification it posted.
    mac::Notification mount(const std::string& url, const std::string& user = "alice",
                            const std::string& password = kPassword) {
        // Clearing first makes the count below cover this mount alone, so a test can call the
        // helper repeatedly.
        heard_.clear();
        auto mounter = VolumeMounter::initWithURL(url, user, password);
        EXPECT_TRUE(mounter);
        mounter->mountVolume();
        // The local mounter keeps the object alive while the loop finishes the mount. One released
        // earlier would post nothing.
        mac::MainLoop::main().drain();
        EXPECT_EQ(heard_.size(), 1u) << url;
        // EXPECT_EQ does not stop the helper, so this return prevents reading heard_[0] from an
        // empty vector.
        if (heard_.empty())
            return {};
        // The object is a raw pointer to the mounter, which is released when the helper returns,
        // so callers should use only the userInfo of the result.
        EXPECT_EQ(std::any_cast<VolumeMounter*>(heard_[0].object), mounter.get());
        return heard_[0];
    }

    // An absent key gives nullopt, which is how tests tell a failure from a success. The any_cast
    // throws if the value is stored as another type than int.
    static std::optional<int> refNumOf(const mac::Notification& n) {
        auto it = n.userInfo.find(VolumeMountRefNumKey);
        return it == n.userInfo.end() ? std::nullopt : std::optional<int>(std::any_cast<int>(it->second));
    }
    static std::optional<mac::StatusError> errorOf(const mac::Notification& n) {
        auto it = n.userInfo.find(VolumeMountErrorKey);
        return it == n.userInfo.end() ? std::nullopt
                                      : std::optional<mac::StatusError>(std::any_cast<mac::StatusError>(it->second));
    }
    // Unlike the two helpers above, this one gives an empty string when the key is absent.
    static std::string urlOf(const mac::Notification& n) {
        auto it = n.userInfo.find(VolumeMountURLKey);
        return it == n.userInfo.end() ? "" : std::any_cast<std::string>(it->second);
    }

    testsupport::TempRoot root_;
    mac::ObserverToken token_ = 0;
    std::vector<mac::Notification> heard_;
};

TEST_F(VolumeMounterTest, AMountFinishesOnTheLoopWithTheVolumesReferenceNumber) {
    // The user argument is empty, so alice has to come from the URL, and the host is in mixed case
    // to test the lookup.
    auto mounter = VolumeMounter::initWithURL("afp://alice@NAS.home/Media", "", kPassword);
    ASSERT_TRUE(mounter);
    mounter->mountVolume();
    EXPECT_TRUE(heard_.empty()) << "the loop has not run yet";
    // The mount must stay pending while a modal panel runs the loop.
    mac::MainLoop::main().drain(mac::kModalPanelRunLoopMode);
    EXPECT_TRUE(heard_.empty()) << "only the default mode serves the mount";
    mac::MainLoop::main().drain();
    ASSERT_EQ(heard_.size(), 1u);
    // The notification repeats the URL exactly as given, while the saved record below has the host
    // in lower case and no user in its URL.
    EXPECT_EQ(urlOf(heard_[0]), "afp://alice@NAS.home/Media");
    EXPECT_EQ(refNumOf(heard_[0]), -100);
    EXPECT_FALSE(errorOf(heard_[0]));
    EXPECT_TRUE(fs::is_directory(root_.host("/Volumes/Media")));
    mac::MainLoop::main().drain();
    EXPECT_EQ(heard_.size(), 1u) << "exactly one notification";

    const Value mounted = mac::WorldState::read(mac::kServersDocument)["Mounted"];
    EXPECT_EQ(mounted, Value::array({Value::dictionary({{"URL", "afp://nas.home/Media"},
                                                        {"Host", "nas.home"},
                                                        {"Share", "Media"},
                                                        {"Volume", "/Volumes/Media"},
                                                        {"RefNum", -100},
                                                        {"User", "alice"}})}));
    // The raw bytes are searched instead of the parsed values, so the password would be found
    // under any key.
    std::ifstream in(mac::WorldState::file(mac::kServersDocument), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(kPassword), std::string::npos);
}

TEST_F(VolumeMounterTest, VolumesGetTheirOwnNumbersAndFoldersAndAMountedShareAnswersAgain) {
    // The existing folder takes the name Public, so the volume moves on to Public-1.
    fs::create_directories(root_.host("/Volumes/Public"));
    EXPECT_EQ(refNumOf(mount("smb://nas.home/Public", "guest", "")), -100);
    EXPECT_TRUE(fs::is_directory(root_.host("/Volumes/Public-1"))) << "an item of that name is not taken over";
    // Reference numbers count down from -100, one for each new volume.
    EXPECT_EQ(refNumOf(mount("afp://nas.home/Media")), -101);
    // The trailing slash is ignored, and the folder is named after the last part of export/photos.
    EXPECT_EQ(refNumOf(mount("nfs://files.home/export/photos/")), -102);
    EXPECT_TRUE(fs::is_directory(root_.host("/Volumes/photos")));
    // A guest share accepts any name and password. Since it is already mounted, it answers with
    // its first number, -100, and the list stays at three.
    EXPECT_EQ(refNumOf(mount("smb://nas.home/Public", "someone", "anything")), -100);
    EXPECT_EQ(mac::WorldState::read(mac::kServersDocument)["Mounted"].size(), 3u);
}

TEST_F(VolumeMounterTest, FailuresCarryTheURLAndTheStatusAndNoReferenceNumber) {
    // An unknown host and a scheme the host does not speak share one status. So do a wrong
    // password, an unknown user and an empty user name.
    struct Case {
        const char* url;
        const char* user;
        const char* password;
        mac::OSStatus status;
    } cases[] = {
        {"afp://nowhere.home/Media", "alice", kPassword, mac::kNoServerErr},
        {"nfs://nas.home/Media", "alice", kPassword, mac::kNoServerErr}, // the server does not speak it
        {"afp://nas.home/Missing", "alice", kPassword, mac::kFileNotFoundErr},
        {"afp://nas.home/Media", "alice", "wrong", mac::kUserNotAuthErr},
        {"afp://nas.home/Media", "bob", kPassword, mac::kUserNotAuthErr},
        {"afp://nas.home/Media", "", kPassword, mac::kUserNotAuthErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const mac::Notification n = mount(c.url, c.user, c.password);
        EXPECT_EQ(urlOf(n), c.url);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(errorOf(n), (mac::StatusError{mac::kOSStatusErrorDomain, c.status}));
        EXPECT_FALSE(refNumOf(n));
    }
    // A failed mount leaves no trace: no folder is created and no Mounted list is written.
    EXPECT_FALSE(fs::exists(root_.host("/Volumes/Media")));
    EXPECT_FALSE(mac::WorldState::read(mac::kServersDocument).contains("Mounted"));
}

TEST_F(VolumeMounterTest, ARefusedRequestIsAnnouncedBeforeMountVolumeReturns) {
    // These are refused for the URL alone: a scheme that is not supported, no share name, or no
    // URL at all. An nfs URL for nas.home gets past this point and fails later on the loop.
    for (const char* url : {"http://nas.home/Media", "webdav://nas.home/Media", "afp://nas.home/", "not a url", ""}) {
        SCOPED_TRACE(url);
        heard_.clear();
        auto mounter = VolumeMounter::initWithURL(url, "alice", kPassword);
        ASSERT_TRUE(mounter);
        mounter->mountVolume();
        // The loop has not run yet, so the notification can only have come from within
        // mountVolume.
        ASSERT_EQ(heard_.size(), 1u);
        EXPECT_EQ(urlOf(heard_[0]), url);
        EXPECT_EQ(errorOf(heard_[0]), (mac::StatusError{mac::kOSStatusErrorDomain, mac::kParamErr}));
        EXPECT_FALSE(refNumOf(heard_[0]));
        // Draining afterwards shows that the refused request left nothing queued that would
        // announce it again.
        mac::MainLoop::main().drain();
        EXPECT_EQ(heard_.size(), 1u);
    }
}

TEST_F(VolumeMounterTest, AMounterGoneBeforeTheLoopRunsHearsNothing) {
    auto mounter = VolumeMounter::initWithURL("afp://nas.home/Media", "alice", kPassword);
    mounter->mountVolume();
    // The mount is still pending when its mounter goes. The queued work must notice this and not
    // use the destroyed object.
    mounter.reset();
    mac::MainLoop::main().drain();
    EXPECT_TRUE(heard_.empty());
}

} // namespace
