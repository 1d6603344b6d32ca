// The Wi-Fi tool the helper runs: only the signed tool of the installed product or of the calling
// application, and no client can put other bytes where the helper runs one from, by any of the
// helper's own file commands. The client's Wi-Fi password never reaches a planted program.

#include "support/HelperFixture.h"

#include "mac/HelperConnection.h"
#include "world/Files.h"

#include <fstream>

namespace simhelper {
namespace {

namespace fs = std::filesystem;
using mac::Value;

const std::string kInstalledApp = "/Applications/Tarvolk Rurarud.app";
// Built from the constant above, which must stay first: globals in one source file are initialised
// in the order they are written.
const std::string kInstalledTool = kInstalledApp + "/Contents/MacOS/DeruDediza";

// Reaches the helper in two ways: controller_ plays the user's client, and conn_ sends raw
// messages so that a test can choose any selector and arguments. Planted programs append their
// input to stolen_, which must stay empty.
class SignedWifiToolTest : public SharedHelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        if (HasFatalFailure())
            return;
        controller_ = connectedController();
        conn_ = mac::HelperConnection::connectionWithRegisteredName(kHelperMachServiceName);
        ASSERT_TRUE(conn_);
        // A host path, since it is written into the text of the planted scripts and read back
        // directly by the test.
        stolen_ = root_.host("/private/tmp/stolen");
    }
    void TearDown() override {
        // Let go before the base tear-down, so that no connection of this test outlasts the
        // fixture it belongs to.
        conn_.reset();
        HelperFixture::TearDown();
    }

    Value send(const std::string& selector, const std::vector<Value>& arguments) {
        auto reply = conn_->sendMessage(selector, arguments);
        // Records a lost reply as a failure of its own, so that a crashed helper is not mistaken
        // for one that refused. The caller still gets a null value to go on with.
        EXPECT_TRUE(reply) << selector << ": the helper stopped answering";
        return reply ? *reply : Value();
    }
    // The arguments follow the parts of the selector: the path, no directory, the list of
    // arguments, and true for root privileges.
    Value tool(const std::string& path, const std::vector<Value>& arguments) {
        return send("LaunchElevatedTask:inDirectory:withArguments:andRequiresRootPrivileges:",
                    {path, Value(), Value(mac::Array(arguments.begin(), arguments.end())), true});
    }
    // The installed product: a copy of the signed Setup bundle, so its signature holds.
    void installProduct() {
        // The copy below does not overwrite, so a tool left from the case before would make it
        // fail.
        fs::remove_all(root_.host(kInstalledApp));
        // Links are copied as links, which keeps the bundle laid out as it was signed.
        fs::copy(root_.host(kBundle), root_.host(kInstalledApp),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        SMJobBlessAppController::wvt_ResetBinaryPath();
    }
    // A script that keeps whatever it is given on its standard input.
    std::string thief() const { return "#!/bin/sh\ncat >> \"" + stolen_.string() + "\"\n"; }
    // A file that was never made reads as an empty string, so empty text means that no planted
    // program received any input.
    std::string stolenText() const {
        std::ifstream in(stolen_);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // A join by the user's client, which asks the helper for the installed product's tool first.
    bool userJoins() {
        SMJobBlessAppController::wvt_ResetBinaryPath();
        return controller_->wvt_didezezWithSSID("TestNet", std::string("test-password"));
    }

    std::shared_ptr<SMJobBlessAppController> controller_;
    std::shared_ptr<mac::HelperConnection> conn_;
    fs::path stolen_;
};

TEST_F(SignedWifiToolTest, NoFileCommandPutsOtherBytesWhereTheHelperRunsTheWifiTool) {
    root_.writeExecutable("/private/tmp/thief", "cat >> \"" + stolen_.string() + "\"\n");
    // Laid out like a bundle but without the .app ending; later cases try to move or copy it to a
    // name that has one.
    root_.writeExecutable("/private/tmp/Evil/Contents/MacOS/DeruDediza", "cat >> \"" + stolen_.string() + "\"\n");
    root_.writeFile("/private/tmp/tool.zip",
                    sim::makeStoredZip(Value::dictionary({{"Contents/MacOS/DeruDediza", thief()}})));
    // The link is resolved from the folder it lands in. From
    // /Applications/<bundle>/Contents/MacOS, four steps up pass Contents, the bundle and
    // Applications to reach the root, so it ends at /private/tmp/thief.
    root_.writeFile(
        "/private/tmp/link.zip",
        sim::makeStoredZip(Value::dictionary(
            {{"Contents/MacOS/DeruDediza", Value::dictionary({{"Link", "../../../../private/tmp/thief"}})}})));
    const std::string thiefText = thief();
    const Value script = Value(mac::Data(thiefText.begin(), thiefText.end()));
    struct Case {
        const char* name;
        // Makes the one attempt and returns the helper's reply, whose Result must be false.
        std::function<Value()> plant;
        std::string place; // where the planted tool would stand
    } cases[] = {
        {"WriteData over the installed product's tool",
         [&] {
             return send("WriteData:to:ensurePath:withPermissions:", {script, kInstalledTool, true, 755});
         },
         kInstalledTool},
        {"WriteData into any bundle",
         [&] {
             return send("WriteData:to:ensurePath:withPermissions:",
                         {script, "/private/tmp/X.app/Contents/MacOS/DeruDediza", true, 755});
         },
         "/private/tmp/X.app/Contents/MacOS/DeruDediza"},
        {"a property list written there",
         [&] {
             return send("WritePListDictionary:to:ensurePath:withPermissions:",
                         {Value::dictionary({{"a", 1}}), kInstalledTool, true, 755});
         },
         kInstalledTool},
        {"CopyPathFrom onto it",
         [&] {
             return send("CopyPathFrom:to:ensurePath:withPermissions:",
                         {"/private/tmp/thief", kInstalledTool, true, 755});
         },
         kInstalledTool},
        {"cp onto it",
         [&] {
             return tool("/bin/cp", {"-f", "/private/tmp/thief", kInstalledTool});
         },
         kInstalledTool},
        {"mv onto it",
         [&] {
             return tool("/bin/mv", {"-f", "/private/tmp/thief", kInstalledTool});
         },
         kInstalledTool},
        {"a folder moved into a bundle's place",
         [&] {
             return tool("/bin/mv", {"/private/tmp/Evil", "/Applications/Evil.app"});
         },
         "/Applications/Evil.app/Contents/MacOS/DeruDediza"},
        {"a folder copied into a bundle's place",
         [&] {
             return tool("/bin/cp", {"-R", "/private/tmp/Evil", "/Applications/Evil.app"});
         },
         "/Applications/Evil.app/Contents/MacOS/DeruDediza"},
        {"unzipped onto it",
         [&] {
             return tool("/usr/bin/unzip", {"-o", "/private/tmp/tool.zip", "-d", kInstalledApp});
         },
         kInstalledTool},
        {"a link unzipped onto it",
         [&] {
             return tool("/usr/bin/unzip", {"-o", "/private/tmp/link.zip", "-d", kInstalledApp});
         },
         kInstalledTool},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an intact product and without Evil.app, so one attempt that got
        // through cannot spoil the results of the next.
        installProduct();
        fs::remove_all(root_.host("/Applications/Evil.app"));
        // Empty if nothing stands there yet. The same comparison then covers both kinds of case: a
        // signed tool must keep its bytes, and an empty place must stay empty.
        const auto before = fs::exists(root_.host(c.place)) ? root_.readFile(c.place) : std::string();
        const Value reply = c.plant();
        EXPECT_FALSE(reply["Result"].asBool());
        const auto after = fs::exists(root_.host(c.place)) ? root_.readFile(c.place) : std::string();
        EXPECT_EQ(after, before) << "the place was written";
        // Needs its own check, because exists and readFile follow links: a dangling link would
        // look like an empty place.
        EXPECT_FALSE(fs::is_symlink(root_.host(c.place)));
        // The join comes before the look at the stolen text, since the password is only handed to
        // a tool at this point. It must also succeed, so that a refused attempt does not stop the
        // proper tool from working.
        EXPECT_TRUE(userJoins());
        EXPECT_EQ(stolenText(), "");
    }
    // The signed bundle itself is still copied and moved into place as a whole (the install, the
    // updater and the set-up key do that).
    fs::remove_all(root_.host(kInstalledApp));
    // These calls must succeed; without them, a helper that refused every command would pass the
    // cases above.
    EXPECT_TRUE(
        send("CopyPathFrom:to:ensurePath:withPermissions:", {std::string(kBundle), kInstalledApp, true, 775})["Result"]
            .asBool());
    EXPECT_TRUE(tool("/bin/mv", {kInstalledApp, "/Applications/Moved.app"})["Result"].asBool());
    EXPECT_TRUE(tool("/bin/mv", {"/Applications/Moved.app", kInstalledApp})["Result"].asBool());
    // After the copy and two moves the installed tool must still have the bytes of the bundled
    // one.
    EXPECT_EQ(root_.readFile(kInstalledTool), root_.readFile(kBundledTool));
    EXPECT_TRUE(userJoins());
}

TEST_F(SignedWifiToolTest, OnlyTheSignedToolOfTheInstalledProductOrTheCallersBundleRuns) {
    struct Case {
        const char* name;
        std::function<void()> plant;
        // Used for the version request alone; the join message carries no path.
        std::string named; // the tool path the client names
        bool runs;
    } cases[] = {
        {"the installed product's signed tool", [&] { installProduct(); }, kInstalledTool, true},
        {"the caller's own signed tool", [] {}, kBundledTool, true},
        {"the installed product's tool changed after signing",
         [&] {
             installProduct();
             root_.writeExecutable(kInstalledTool, "cat >> \"" + stolen_.string() + "\"\n");
         },
         kInstalledTool, true}, // the caller's own signed tool runs in its place
        {"a signed bundle copied elsewhere",
         [&] {
             fs::copy(root_.host(kBundle), root_.host("/private/tmp/Copy.app"),
                      fs::copy_options::recursive | fs::copy_options::copy_symlinks);
         },
         "/private/tmp/Copy.app/Contents/MacOS/DeruDediza", false},
        {"a tool planted in a bundle elsewhere",
         [&] {
             root_.writeExecutable("/private/tmp/X.app/Contents/MacOS/DeruDediza",
                                   "cat >> \"" + stolen_.string() + "\"\n");
         },
         "/private/tmp/X.app/Contents/MacOS/DeruDediza", false},
    };
    // Only the installed product is removed between cases. What the cases plant under /private/tmp
    // stays, but each uses a path of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_.host(kInstalledApp));
        c.plant();
        // A new connection for every case, so the path named in one case is not carried to the
        // next on the same connection.
        auto conn = mac::HelperConnection::connectionWithRegisteredName(kHelperMachServiceName);
        ASSERT_TRUE(conn);
        auto version = conn->sendMessage("wvt_GetVersion:", {c.named});
        ASSERT_TRUE(version);
        EXPECT_EQ((*version)["Result"].asBool(), c.runs) << (*version)["Error"].asString();
        // Sent on the same connection after a path may have been refused. The join must still
        // work, and the stolen text must still be empty, so a refused path may not become the tool
        // that gets the password.
        auto join = conn->sendMessage("wvt_DidezezTo:withPassword:", {"TestNet", "test-password"});
        ASSERT_TRUE(join);
        EXPECT_TRUE((*join)["Result"].asBool()) << "the relays run a signed tool in any case";
        EXPECT_EQ(stolenText(), "");
    }

    // The caller's own tool changed after signing: nothing runs at all.
    fs::remove_all(root_.host(kInstalledApp));
    // This has to come last, because it spoils the bundle that the cases above copy from and rely
    // on. With the installed product removed as well, neither accepted place holds a signed tool.
    // The signed copy in Copy.app is still there and must not be used instead.
    root_.writeExecutable(kBundledTool, "cat >> \"" + stolen_.string() + "\"\n");
    const Value refused = send("wvt_GetVersion:", {kBundledTool});
    EXPECT_FALSE(refused["Result"].asBool());
    // The wording ties the refusal to the signature, so that a failure for another reason, such as
    // a missing file, does not pass.
    EXPECT_NE(refused["Error"].asString().find("does not hold"), std::string::npos) << refused["Error"].asString();
    EXPECT_FALSE(send("wvt_DidezezTo:withPassword:", {"TestNet", "test-password"})["Result"].asBool());
    EXPECT_EQ(stolenText(), "");
}

} // namespace
} // namespace simhelper
