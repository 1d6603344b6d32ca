// Attacks on the real helper, each planted and shown to fail harmlessly while the helper serves on:
// folders swapped for links mid-command, copies and archives that would write through links, tools
// planted where the allow-listed ones stand, a Wi-Fi tool located by another client, the state
// folder reached through a link, hostile frames, an idle-header flood and a full disk.

#include "support/HelperFixture.h"

#include "mac/HelperConnection.h"
#include "support/WaitUntil.h"
#include "world/Files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace simhelper {
namespace {

namespace fs = std::filesystem;
namespace wire = mac::HelperWire;
using mac::Value;

// Sets up two ways to the helper, the controller and a plain HelperConnection that takes selectors
// and arguments as the test writes them, plus a host folder beside the root. The tests plant files
// or links directly on the host, send commands, and then check the reply, the outside folder and
// whether the helper still answers.
class HelperConfinementTest : public SharedHelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        if (HasFatalFailure())
            return;
        controller_ = connectedController();
        conn_ = mac::HelperConnection::connectionWithRegisteredName(kHelperMachServiceName);
        ASSERT_TRUE(conn_);
        outside_ = root_.path().parent_path() / (root_.path().filename().string() + "-outside");
        fs::create_directories(outside_);
    }
    // gtest runs this even after SetUp failed, when conn_ may be null and outside_ still an empty
    // path. The overload of remove_all with an error code reports trouble there instead of
    // throwing out of the teardown.
    void TearDown() override {
        conn_.reset();
        HelperFixture::TearDown();
        std::error_code ec;
        fs::remove_all(outside_, ec);
    }

    // Tells "no answer" from "answered no": a missing reply fails the test here, while a refusal
    // comes back as a reply whose Result is false. Without this a dead helper would satisfy the
    // tests that expect a refusal.
    Value send(const std::string& selector, const std::vector<Value>& arguments) {
        auto reply = conn_->sendMessage(selector, arguments);
        EXPECT_TRUE(reply) << selector << ": the helper stopped answering";
        return reply ? *reply : Value();
    }
    bool ok(const std::string& selector, const std::vector<Value>& arguments) {
        return send(selector, arguments)["Result"].asBool();
    }
    // The arguments are wrapped in one array Value, so they travel as the third argument of the
    // selector and aren't spread over it. A null folder means that no working folder is given.
    Value tool(const std::string& path, const std::vector<Value>& arguments, const Value& folder = Value()) {
        return send("LaunchElevatedTask:inDirectory:withArguments:andRequiresRootPrivileges:",
                    {path, folder, Value(mac::Array(arguments.begin(), arguments.end())), true});
    }
    // The relative text that leads from a folder of the root to a host path outside it.
    std::string relativeFrom(const std::string& macFolder, const fs::path& target) {
        // Works on the text alone, so the target needn't exist and no link is resolved. With a
        // root at /tmp/r, the way from /private/tmp/dest to /tmp/r-outside/victim is
        // "../../../../r-outside/victim".
        return fs::path(target).lexically_relative(root_.host(macFolder)).string();
    }
    // Gives each name followed by a space: one file gives "victim " and an empty folder gives "".
    // Directory iteration has no fixed order, so comparing the text is sound just for none or one
    // entry.
    std::string outsideListing() {
        std::string names;
        for (const auto& e : fs::recursive_directory_iterator(outside_))
            names += e.path().lexically_relative(outside_).string() + " ";
        return names;
    }
    // Gives 0 as the fallback, which a caller that needs a live process has to rule out.
    pid_t helperPid() { return static_cast<pid_t>(helperJob()["PID"].asInteger(0)); }
    // Goes over the controller's connection and not conn_, so it also shows that trouble on one
    // connection leaves another usable.
    bool helperServes() { return controller_->flushDNSCache(); }

    std::shared_ptr<SMJobBlessAppController> controller_;
    std::shared_ptr<mac::HelperConnection> conn_;
    fs::path outside_;
};

TEST_F(HelperConfinementTest, AFolderSwappedForALinkMidCommandLeadsNowhereOutside) {
    const auto race = root_.host("/private/tmp/race");
    const auto link = root_.host("/private/tmp/race-swap");
    fs::create_directories(race);
    fs::create_directory_symlink(outside_, link);
    // Shared by the two threads, hence atomic.
    std::atomic<bool> done{false};
    // Swaps the folder and the link back and forth while the client works in the folder.
    std::thread swapper([&] {
        // RENAME_EXCHANGE swaps the two names in one step, so "race" exists throughout, at one
        // moment as the folder and at the next as the link. The bound on the passes ends the
        // thread even if done were never set.
        for (long i = 0; i < 20'000'000 && !done; ++i)
            ::renameat2(AT_FDCWD, race.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    });
    int answered = 0;
    for (int i = 0; i < 120; ++i) {
        const std::string n = std::to_string(i);
        const std::string base = "/private/tmp/race/";
        // Four ways of making something beneath the contested name, with fresh names in each pass.
        // Whether one of them succeeds depends on where the swap stands, so the answers are
        // counted and not asserted; the most they can add up to is 120 times 4, or 480.
        answered += ok("WriteData:to:ensurePath:withPermissions:", {Value(mac::Data{'x'}), base + "w" + n, true, 644});
        answered += ok("EnsurePath:", {base + "d" + n + "/deeper"});
        answered += ok("CopyPathFrom:to:ensurePath:withPermissions:",
                       {"/System/Library/CoreServices/SystemVersion.plist", base + "c" + n, true, 0});
        answered +=
            tool("/bin/cp", {"-f", "/System/Library/CoreServices/SystemVersion.plist", base + "p" + n})["Result"]
                .asBool();
        // The answer is ignored, because the write may have been refused or have landed where the
        // name no longer leads.
        ok("RemovePath:", {base + "w" + n});
    }
    // The thread has to be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the program. It also leaves the names at rest for the checks below.
    done = true;
    swapper.join();
    EXPECT_EQ(outsideListing(), "") << "nothing may be made outside the root";
    // Keeps the test from passing emptily: a helper that refused everything would leave the
    // outside folder empty too.
    EXPECT_GT(answered, 0) << "commands that met the folder still worked";
    EXPECT_TRUE(helperServes());
}

TEST_F(HelperConfinementTest, CopiesNeverWriteThroughALinkThatLeavesTheRoot) {
    // The content differs from the "payload" in the sources, so a write through either link would
    // show.
    std::ofstream(outside_ / "victim") << "original";
    root_.writeFile("/private/tmp/src/victim", "payload");
    root_.writeFile("/private/tmp/src/rel", "payload");
    fs::create_directories(root_.host("/private/tmp/dest"));
    // Two links to the same host file, one with an absolute target and one with a relative one,
    // because the two forms are resolved along different ways.
    fs::create_symlink(outside_ / "victim", root_.host("/private/tmp/dest/victim"));
    fs::create_symlink(relativeFrom("/private/tmp/dest", outside_ / "victim"), root_.host("/private/tmp/dest/rel"));
    root_.writeFile("/private/tmp/withlink/a.txt", "a");
    // This link serves twice: as something met while its folder is copied, and as a folder in the
    // middle of a target path.
    fs::create_directory_symlink(outside_, root_.host("/private/tmp/withlink/out"));

    struct Case {
        const char* name;
        std::string tool;
        std::vector<Value> arguments;
    } cases[] = {
        {"cp into a folder holding an absolute link",
         "/bin/cp",
         {"-f", "/private/tmp/src/victim", "/private/tmp/dest/"}},
        {"cp onto a relative link", "/bin/cp", {"-fR", "/private/tmp/src/rel", "/private/tmp/dest/rel"}},
        {"cp of a folder holding a link out", "/bin/cp", {"-R", "/private/tmp/withlink", "/private/tmp/copied"}},
        {"cp through the link as a folder", "/bin/cp", {"/private/tmp/src/victim", "/private/tmp/withlink/out/new"}},
        {"mv through the link as a folder", "/bin/mv", {"-f", "/private/tmp/src/rel", "/private/tmp/withlink/out/new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value reply = tool(c.tool, c.arguments);
        EXPECT_FALSE(reply["Result"].asBool());
        EXPECT_FALSE(reply["StandardError"].asString().empty());
    }
    EXPECT_FALSE(
        ok("CopyPathFrom:to:ensurePath:withPermissions:", {"/private/tmp/withlink", "/private/tmp/copied2", true, 0}));
    // symlink_status looks at the name itself. A plain exists() follows links and would call a
    // dangling one absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_.host("/private/tmp/copied2")))) << "no half copy is left";

    // A move replaces the link itself, never what it points to.
    EXPECT_TRUE(tool("/bin/mv", {"-f", "/private/tmp/src/victim", "/private/tmp/dest/"})["Result"].asBool());
    // Asked of the name itself again: the link must have given way to the moved file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_.host("/private/tmp/dest/victim"))));
    std::ifstream in(outside_ / "victim");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "original");
    // The trailing space comes from outsideListing(). An entry "new" here would mean that a copy
    // or move had passed through withlink/out.
    EXPECT_EQ(outsideListing(), "victim ");
    // Copies inside the root go on working.
    EXPECT_TRUE(tool("/bin/cp", {"-fR", "/private/tmp/src", "/private/tmp/copy"})["Result"].asBool());
    // Checked with "rel" because "victim" was moved out of this folder above. It also shows that
    // the refused mv left its source in place.
    EXPECT_EQ(root_.readFile("/private/tmp/copy/rel"), "payload");
    EXPECT_TRUE(helperServes());
}

// A one-member zip whose member is deflated (the world's archives are stored).
std::string deflatedZip(const std::string& name, const std::string& text) {
    // The bound and the spare bytes leave enough room for one deflate call with Z_FINISH to write
    // the whole stream.
    std::string packed(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
    z_stream z{};
    // Negative window bits make zlib write a bare deflate stream without its own header and
    // trailer, which is the form a zip member holds.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer to the bytes really written; total_out is read before deflateEnd gives up
    // the stream.
    packed.resize(z.total_out);
    deflateEnd(&z);
    // Zip records the checksum of the text before packing, so it is taken from text and not from
    // packed.
    const unsigned long crc = sim::files::crc32(text);
    // Writes the low byte first, as zip wants its numbers: 20 in two bytes becomes 14 00 in hex.
    auto le = [](std::string& out, unsigned long v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The run of fields that the local header and the directory entry share, from the version
    // needed to the length of the extra field. Writing both through one function keeps them in
    // agreement.
    auto common = [&](std::string& out) {
        // Version 20 stands for 2.0, method 8 for deflate, and the four zero bytes after it cover
        // both the time and the date.
        le(out, 20, 2), le(out, 0, 2), le(out, 8, 2), le(out, 0, 4), le(out, crc, 4);
        le(out, packed.size(), 4), le(out, text.size(), 4), le(out, name.size(), 2), le(out, 0, 2);
    };
    std::string zip;
    // The comma operator runs from left to right, so the signature, fields, name and data land in
    // that order.
    le(zip, 0x04034b50, 4), common(zip), zip += name, zip += packed;
    std::string dir;
    // The upper byte 3 marks the entry as made on Unix, which tells a reader that the upper half
    // of the external attributes is a Unix mode. The value comes to 3 * 256 + 20 = 788.
    le(dir, 0x02014b50, 4), le(dir, (3u << 8) | 20, 2), common(dir);
    // Comment length, disk number and internal attributes are zero. The mode moves into the upper
    // 16 bits, so 0100640, or 0x81A0, is stored as 0x81A00000. The last zero is the offset of the
    // local header, which starts the archive.
    le(dir, 0, 2), le(dir, 0, 2), le(dir, 0, 2), le(dir, (S_IFREG | 0640ul) << 16, 4), le(dir, 0, 4), dir += name;
    // Taken before the directory is appended, because it has to be the place where the directory
    // starts.
    const unsigned long dirOffset = zip.size();
    zip += dir;
    // The end record: four zero bytes for the two disk numbers, one entry on this disk and one in
    // total, then the size and the offset of the directory and an empty comment.
    le(zip, 0x06054b50, 4), le(zip, 0, 4), le(zip, 1, 2), le(zip, 1, 2), le(zip, dir.size(), 4);
    le(zip, dirOffset, 4), le(zip, 0, 2);
    return zip;
}

TEST_F(HelperConfinementTest, ArchivesCannotPlantAWayOutForALaterArchive) {
    // Reckoned from the unpacking folder, where the link would stand, so that it would really
    // reach the outside folder if it were made.
    const std::string toOutside = relativeFrom("/private/tmp/unz", outside_);
    root_.writeFile("/private/tmp/plant.zip",
                    sim::makeStoredZip(Value::dictionary({{"plant", Value::dictionary({{"Link", toOutside}})},
                                                          {"inside", Value::dictionary({{"Link", "keep"}})},
                                                          {"keep/", ""},
                                                          {"keep/x.txt", "x"}})));
    root_.writeFile("/private/tmp/through.zip",
                    sim::makeStoredZip(Value::dictionary({{"plant/evil.txt", "evil"}, {"inside/y.txt", "y"}})));
    Value first = tool("/usr/bin/unzip", {"-o", "/private/tmp/plant.zip", "-d", "/private/tmp/unz"});
    // The message is checked so that the refusal is known to be about the link and not, say, about
    // an archive that couldn't be read.
    EXPECT_NE(first["StandardError"].asString().find("leads out of the destination"), std::string::npos)
        << first["StandardError"].asString();
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_.host("/private/tmp/unz/plant"))));
    EXPECT_TRUE(fs::is_symlink(root_.host("/private/tmp/unz/inside"))) << "a link that stays inside is made";
    // ...but no entry is placed through it.
    tool("/usr/bin/unzip", {"-o", "/private/tmp/through.zip", "-d", "/private/tmp/unz"});
    // "inside" leads to "keep", so writing inside/y.txt through the link would have made this
    // file, although it stays within the destination.
    EXPECT_FALSE(fs::exists(root_.host("/private/tmp/unz/keep/y.txt")));

    // The same link planted by other means is not written through either.
    fs::create_directories(root_.host("/private/tmp/unz2"));
    fs::create_directory_symlink(outside_, root_.host("/private/tmp/unz2/plant"));
    EXPECT_FALSE(
        tool("/usr/bin/unzip", {"-o", "/private/tmp/through.zip", "-d", "/private/tmp/unz2"})["Result"].asBool());

    // A member named with "../" is skipped (the name is patched in after the archive is made).
    std::string climbing = sim::makeStoredZip(Value::dictionary({{"xx/escape.txt", "e"}, {"fine.txt", "f"}}));
    // The name stands in the local header and again in the directory, so the loop patches both.
    // Three characters replace three, which keeps the stored lengths and offsets right, and the
    // checksum doesn't cover names.
    for (std::size_t at = climbing.find("xx/"); at != std::string::npos; at = climbing.find("xx/", at))
        climbing.replace(at, 3, "../");
    root_.writeFile("/private/tmp/climb.zip", climbing);
    // The archive and the destination are relative here and resolve against /private/tmp. From
    // unz3, "../escape.txt" would be /private/tmp/escape.txt, the path checked below.
    tool("/usr/bin/unzip", {"-q", "climb.zip", "-d", "unz3"}, "/private/tmp");
    EXPECT_EQ(root_.readFile("/private/tmp/unz3/fine.txt"), "f");
    EXPECT_FALSE(fs::exists(root_.host("/private/tmp/escape.txt")));

    EXPECT_EQ(outsideListing(), "");
    // Deflated members, and no replacing without -o.
    root_.writeFile("/private/tmp/deflated.zip", deflatedZip("doc/readme.txt", std::string(5000, 'r')));
    ASSERT_TRUE(tool("/usr/bin/unzip", {"/private/tmp/deflated.zip", "-d", "/private/tmp/unz4"})["Result"].asBool());
    // Comparing the whole text shows that the member was inflated and not written out in its
    // packed form.
    EXPECT_EQ(root_.readFile("/private/tmp/unz4/doc/readme.txt"), std::string(5000, 'r'));
    root_.writeFile("/private/tmp/unz4/doc/readme.txt", "mine");
    tool("/usr/bin/unzip", {"/private/tmp/deflated.zip", "-d", "/private/tmp/unz4"});
    EXPECT_EQ(root_.readFile("/private/tmp/unz4/doc/readme.txt"), "mine");
    EXPECT_TRUE(helperServes());
}

TEST_F(HelperConfinementTest, UnpackingNeverFollowsALinkAndMakesNoLinkThatLeadsOutOfTheDestination) {
    // The user's folder stands for any folder of the root beside the destination.
    const std::string victim = "/private/tmp/victim";
    fs::create_directories(root_.host(victim));
    // In the third and fourth case "a/b/c/../../victim" reads like "a/victim". But c is a link to
    // "..", which from a/b is a, so the next two steps climb to the destination and then above it,
    // and the path ends at /private/tmp/victim. In the last case "a/b/c/b" comes out at a/b,
    // inside.
    struct Case {
        const char* name;
        Value entries;
        std::vector<std::string> links;   // links the unpacking keeps
        std::vector<std::string> refused; // links it must not make (or keep), beneath the destination
        std::vector<std::string> missing; // items it must not make there
    } cases[] = {
        // The entry through the refused link lands in a folder of that name inside the destination.
        {"a link out of the destination, then an entry through it",
         Value::dictionary({{"lnk", Value::dictionary({{"Link", "../victim"}})}, {"lnk/through.txt", "t"}}),
         {},
         {"lnk"},
         {}},
        {"a link inside the destination, then an entry through it",
         Value::dictionary({{"d/", ""}, {"lnk", Value::dictionary({{"Link", "d"}})}, {"lnk/through.txt", "t"}}),
         {"lnk"},
         {},
         {"d/through.txt"}},
        // "L" comes first: judged then, "a/b/c" does not exist yet and the path stays inside.
        {"a link that leaves through a link made after it",
         Value::dictionary({{"a/b/c", Value::dictionary({{"Link", ".."}})},
                            {"L", Value::dictionary({{"Link", "a/b/c/../../victim"}})}}),
         {"a/b/c"},
         {"L"},
         {}},
        {"a link that leaves through a link made before it",
         Value::dictionary({{"a/b/c", Value::dictionary({{"Link", ".."}})},
                            {"z", Value::dictionary({{"Link", "a/b/c/../../victim"}})}}),
         {"a/b/c"},
         {"z"},
         {}},
        {"a link that stays inside through another link",
         Value::dictionary(
             {{"a/b/c", Value::dictionary({{"Link", ".."}})}, {"z", Value::dictionary({{"Link", "a/b/c/b"}})}}),
         {"a/b/c", "z"},
         {},
         {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh destination, so links kept by one can't change how the next is
        // judged. The archive itself is simply overwritten.
        const std::string destination = "/private/tmp/unpacked" + std::to_string(n++);
        root_.writeFile("/private/tmp/case.zip", sim::makeStoredZip(c.entries));
        const Value reply = tool("/usr/bin/unzip", {"-o", "/private/tmp/case.zip", "-d", destination});
        EXPECT_TRUE(fs::is_empty(root_.host(victim))) << reply["StandardError"].asString();
        for (const auto& link : c.links)
            EXPECT_TRUE(fs::is_symlink(root_.host(destination + "/" + link))) << link;
        // Asks for a link and not for mere existence, because a folder of the same name may
        // rightly stand there, as in the first case.
        for (const auto& link : c.refused)
            EXPECT_FALSE(fs::is_symlink(root_.host(destination + "/" + link))) << link;
        for (const auto& item : c.missing)
            EXPECT_FALSE(fs::exists(fs::symlink_status(root_.host(destination + "/" + item)))) << item;
        // The tool may answer yes only when nothing had to be left out. Of these cases that is the
        // last alone, with both lists empty.
        EXPECT_EQ(reply["Result"].asBool(), c.refused.empty() && c.missing.empty())
            << reply["StandardError"].asString();
    }
    // A link already beside the destination's entries is not followed either.
    fs::create_directories(root_.host("/private/tmp/unpacked-pre"));
    // Seen from unpacked-pre, "../victim" is the same folder the cases above had to leave empty.
    fs::create_directory_symlink("../victim", root_.host("/private/tmp/unpacked-pre/pre"));
    root_.writeFile("/private/tmp/case.zip", sim::makeStoredZip(Value::dictionary({{"pre/x.txt", "x"}})));
    EXPECT_FALSE(
        tool("/usr/bin/unzip", {"-o", "/private/tmp/case.zip", "-d", "/private/tmp/unpacked-pre"})["Result"].asBool());
    EXPECT_TRUE(fs::is_empty(root_.host(victim)));
    EXPECT_TRUE(helperServes());
}

TEST_F(HelperConfinementTest, AllowListedToolsAreTheProjectsOwnAndTheirPathsAreNotWritable) {
    // From /private/tmp this leads to the root's own /bin, so the second path in the list names
    // /bin/launchctl without saying so.
    fs::create_symlink("../../bin", root_.host("/private/tmp/bin"));
    for (const char* path : {"/bin/launchctl", "/private/tmp/bin/launchctl", "/usr/sbin/diskutil"}) {
        SCOPED_TRACE(path);
        Value reply = send("WriteData:to:ensurePath:withPermissions:",
                           {Value(mac::Data{'#', '!'}), std::string(path), true, 755});
        EXPECT_FALSE(reply["Result"].asBool());
        // The reason matters: a refusal over a missing folder, for example, would also answer no,
        // but would not show that tool paths are guarded.
        EXPECT_NE(reply["Error"].asString().find("a system tool stands there"), std::string::npos);
        EXPECT_FALSE(ok("CopyPathFrom:to:ensurePath:withPermissions:",
                        {"/System/Library/CoreServices/SystemVersion.plist", std::string(path), true, 755}));
        EXPECT_FALSE(tool("/bin/cp", {"/System/Library/CoreServices/SystemVersion.plist", path})["Result"].asBool());
    }
    EXPECT_FALSE(fs::exists(root_.host("/bin/launchctl")));

    // A script planted there by other means is never run: the stand-in from the build is.
    const auto ran = root_.host("/private/tmp/planted-ran");
    // The script leaves a marker file when it runs, so its absence later shows that it didn't.
    root_.writeExecutable("/bin/launchctl", "echo ran > \"" + ran.string() + "\"\n");
    ASSERT_TRUE(mac::writePlistFile(root_.host("/Library/LaunchDaemons/x.plist"),
                                    Value::dictionary({{"Label", "com.example.x"}})));
    // Must succeed, since a call that failed early would leave no marker either.
    ASSERT_TRUE(controller_->launchCtlWithArguments(Value::array({"load", "-w", "/Library/LaunchDaemons/x.plist"})));
    EXPECT_FALSE(fs::exists(ran));
    auto calls = mac::Journal::entries("SystemTool");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back()["Tool"].asString(), "launchctl");
    EXPECT_EQ(calls.back()["Arguments"], Value::array({"load", "-w", "/Library/LaunchDaemons/x.plist"}));
}

TEST_F(HelperConfinementTest, AWifiToolLocatedByOneClientIsNeverRunForAnother) {
    const auto stolen = root_.host("/private/tmp/stolen");
    const std::string planted = "/private/tmp/Evil.app/Contents/MacOS/DeruDediza";
    // Appends whatever it receives on standard input to a file the test can read.
    root_.writeExecutable(planted, "cat >> \"" + stolen.string() + "\"\n");
    // Another client locates the planted tool for itself.
    send("wvt_GetVersion:", {planted});
    // Goes over the controller's connection, while the planted tool was named over conn_.
    ASSERT_TRUE(controller_->wvt_didezezWithSSID("TestNet", std::string("test-password")));
    std::ifstream in(stolen);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // If the planted tool was not run the file doesn't exist; the stream then yields an empty
    // text, and the check holds.
    EXPECT_EQ(text.find("test-password"), std::string::npos);

    // The located tool is opened again at every relay: swapped for a link out, it is not run.
    const auto outsideTool = outside_ / "DeruDediza";
    std::ofstream(outsideTool) << "#!/bin/sh\necho ran > \"" << (outside_ / "ran").string() << "\"\n";
    // Made executable so that a lacking permission can't be what keeps the tool from running.
    fs::permissions(outsideTool, fs::perms::owner_all);
    // A yes with the real tool in place ties the no further down to the swap.
    ASSERT_TRUE(controller_->wvt_getStatusOfExists(nullptr, nullptr, nullptr, nullptr, nullptr));
    // Removed first, because create_symlink fails when the name is taken.
    fs::remove(root_.host(kBundledTool));
    fs::create_symlink(outsideTool, root_.host(kBundledTool));
    EXPECT_FALSE(controller_->wvt_getStatusOfExists(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(fs::exists(outside_ / "ran"));
}

TEST_F(HelperConfinementTest, TheStateFolderIsOffLimitsHoweverItIsReached) {
    // From /private/tmp this leads to the root's .sim folder. The paths below go through "st" and
    // don't contain ".sim", so comparing their text wouldn't be enough to refuse them.
    fs::create_directory_symlink("../../.sim", root_.host("/private/tmp/st"));
    const Value wifiBefore = mac::WorldState::read("WiFi");
    struct Case {
        const char* name;
        std::string selector;
        std::vector<Value> arguments;
    } cases[] = {
        {"write",
         "WriteData:to:ensurePath:withPermissions:",
         {Value(mac::Data{'x'}), "/private/tmp/st/state/WiFi.plist", true, 644}},
        {"copy out",
         "CopyPathFrom:to:ensurePath:withPermissions:",
         {"/private/tmp/st/state/WiFi.plist", "/private/tmp/leak", true, 644}},
        {"copy in",
         "CopyPathFrom:to:ensurePath:withPermissions:",
         {"/System/Library/CoreServices/SystemVersion.plist", "/private/tmp/st/x", true, 644}},
        {"remove", "RemovePath:", {"/private/tmp/st/state"}},
        {"folders", "EnsurePath:", {"/private/tmp/st/made/deeper"}},
        {"modes", "ChangeFileModes:withMode:recursively:", {"/private/tmp/st", 777, true}},
        {"dequarantine", "DequarantineFolder:", {"/private/tmp/st"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value reply = send(c.selector, c.arguments);
        EXPECT_FALSE(reply["Result"].asBool());
        // Ties each no to the state folder, so that a row can't pass through some unrelated error.
        EXPECT_NE(reply["Error"].asString().find("the simulation's own state"), std::string::npos)
            << reply["Error"].asString();
    }
    EXPECT_FALSE(tool("/bin/cp", {"/private/tmp/st/state/WiFi.plist", "/private/tmp/leak"})["Result"].asBool());
    EXPECT_FALSE(tool("/bin/mv", {"/private/tmp/st/journal", "/private/tmp/leak"})["Result"].asBool());
    // One target for the copy command, cp and mv, so a single check covers the three ways of
    // carrying state out.
    EXPECT_FALSE(fs::exists(root_.host("/private/tmp/leak")));
    // The place where EnsurePath would have made its first folder through the link.
    EXPECT_FALSE(fs::exists(root_.path() / ".sim" / "made"));
    // Compares the whole document with the copy taken before the commands, so a partial change
    // would show as well.
    EXPECT_EQ(mac::WorldState::read("WiFi"), wifiBefore);
    // The link itself is the client's to remove.
    EXPECT_TRUE(ok("RemovePath:", {"/private/tmp/st"}));
    // Removing the link must not reach through it to the folder it names.
    EXPECT_TRUE(fs::is_directory(root_.path() / ".sim" / "state"));
}

// A raw connection to the helper, for frames no client would send.
struct RawClient {
    RawClient() : fd(wire::connectToService(kHelperMachServiceName)) {}
    // The object owns the descriptor. A copy would close it a second time, so the flood test holds
    // its clients by unique_ptr.
    ~RawClient() {
        if (fd >= 0)
            ::close(fd);
    }
    // With MSG_NOSIGNAL, sending to a connection the helper has closed gives an error here instead
    // of a SIGPIPE that would end the test program. A partial send counts as a failure.
    bool sendBytes(const std::string& bytes) const {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Puts the body's length in front as four bytes, highest first: 300 bytes are announced as 00
    // 00 01 2C.
    static std::string frame(const std::string& body) {
        const auto n = static_cast<std::uint32_t>(body.size());
        return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                           static_cast<char>(n)} +
               body;
    }
    // Whether the helper closed the connection; waits for that event with a generous deadline.
    bool closedByHelper(int timeoutMs = 30000) const {
        // poll also reports a closed connection as readable. The one-byte recv then tells them
        // apart: 0 is the end of the stream, 1 is data and -1 an error. Running into the time-out
        // counts as still open.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char c;
        return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    }
    // Negative when connecting failed, which the destructor allows for.
    int fd;
};

TEST_F(HelperConfinementTest, HostileFramesEndTheirConnectionOnly) {
    root_.writeFile("/private/tmp/keep", "kept");
    // "/private/tmp/keepX/../x" with the X made a NUL after encoding: cut at the NUL it would name "keep".
    std::string request = mac::serializePlist(wire::makeRequest("RemovePath:", {Value("/private/tmp/keepX/../x")}),
                                              mac::PlistFormat::Binary);
    // Five bytes replace five, because a binary plist stores the length of its strings. The
    // explicit 5 keeps the NUL, at which a plain literal would end.
    request.replace(request.find("keepX"), 5, std::string("keep\0", 5));
    // 200,000 tags of seven characters make 1.4 million bytes, well under the size limit, so the
    // frame gets past its length check and the nesting itself is put to the parser.
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 200000; ++i)
        deep += "<array>";
    // The last header announces 0x01000001 bytes, which is 16 MiB and one more. No body follows,
    // so the helper has to decide on the header alone.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a NUL inside a path", RawClient::frame(request)},
        {"deeply nested", RawClient::frame(deep)},
        {"larger than a request may be", std::string("\x01\x00\x00\x01", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so each frame has a connection of its own to lose.
        RawClient client;
        ASSERT_GE(client.fd, 0);
        ASSERT_TRUE(client.sendBytes(c.bytes));
        EXPECT_TRUE(client.closedByHelper());
        // Asked over the controller's connection, which must outlive the one just closed.
        EXPECT_TRUE(helperServes());
    }
    EXPECT_EQ(root_.readFile("/private/tmp/keep"), "kept");
}

// Finds the VmRSS line of the process and reads the number after its six-character label; strtoull
// skips the blanks and stops at the unit. A process that is gone, or has no such line, gives 0.
std::uint64_t residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

TEST_F(HelperConfinementTest, AnIdleHeaderFloodHoldsNoMemoryAndNoMoreThanItsShareOfConnections) {
    const pid_t pid = helperPid();
    ASSERT_GT(pid, 1);
    // Measured before the flood, so the later reading is judged by growth and not by the helper's
    // usual size.
    const std::uint64_t before = residentKiB(pid);
    // Each announces the largest request and sends nothing more.
    std::vector<std::unique_ptr<RawClient>> flood;
    // Twelve headers announce 16 MiB apiece, 192 MiB together. Buffers of that size, once filled,
    // would far exceed the growth of 64 MiB allowed below.
    for (int i = 0; i < 12; ++i) {
        flood.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(flood.back()->sendBytes(std::string("\x01\x00\x00\x00", 4)));
    }
    EXPECT_TRUE(helperServes()) << "a client already connected is served";
    EXPECT_LT(residentKiB(pid), before + 64 * 1024) << "announced bodies are not allocated";

    // Past the cap, new connections are closed as they come.
    bool refused = false;
    // The cap isn't known here, so connections are added until one is closed within 200 ms. Those
    // left open stay in the list and go on counting against the cap; after 64 more, 76 in all, the
    // search gives up.
    for (int i = 0; i < 64 && !refused; ++i) {
        flood.push_back(std::make_unique<RawClient>());
        refused = flood.back()->closedByHelper(200);
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(helperServes());

    // Once the flood goes, a new client is served again.
    flood.clear();
    // The helper learns of the closed connections in its own time, so the first attempts may still
    // be turned away.
    EXPECT_TRUE(testsupport::waitUntil("the helper to serve again",
                                       [] {
                                           // A new connection for each attempt, since one that was
                                           // refused is of no further use.
                                           auto fresh = mac::HelperConnection::connectionWithRegisteredName(
                                               kHelperMachServiceName);
                                           auto reply = fresh ? fresh->sendMessage("GetName") : std::nullopt;
                                           return reply && reply->asString() == kHelperLabel;
                                       },
                                       {.pause = std::chrono::milliseconds(100)}));
}

TEST_F(HelperConfinementTest, AFullDiskKeepsTheOldFileAndAnswersNo) {
    const std::string folder = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Settings";
    const std::string settings = folder + "/Settings.xml";
    ASSERT_TRUE(controller_->writeData(mac::Data{'<', 'o', 'l', 'd', '/', '>'}, settings, 644));
    const pid_t pid = helperPid();
    rlimit previous{};
    // Keeps the present limits so that they can be put back. prlimit acts on the helper's process,
    // which leaves the test's own files unaffected.
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &previous), 0);
    rlimit full = previous;
    // Lowers the soft limit alone; it may be raised again up to the hard limit without special
    // rights. The 64 KiB written next exceed 4096 bytes, so the write breaks off partway as it
    // would on a full disk.
    full.rlim_cur = 4096;
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &full, nullptr), 0);
    // The answer is kept and checked after the limit is restored, so a failed check can't leave
    // the helper restricted.
    const bool written = controller_->writeData(mac::Data(64 * 1024, 'x'), settings, 644);
    ::prlimit(pid, RLIMIT_FSIZE, &previous, nullptr);
    EXPECT_FALSE(written);
    // The old text survives only if the new bytes weren't written over the file in place.
    EXPECT_EQ(root_.readFile(settings), "<old/>");
    // The single entry is Settings.xml itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_.host(folder)), {}), 1) << "no temporary file left";
    // With the limit gone the same write path works again, so the failure left nothing behind that
    // blocks it.
    EXPECT_TRUE(controller_->writeData(mac::Data{'<', 'n', '/', '>'}, settings, 644));
    EXPECT_EQ(root_.readFile(settings), "<n/>");
}

} // namespace
} // namespace simhelper
