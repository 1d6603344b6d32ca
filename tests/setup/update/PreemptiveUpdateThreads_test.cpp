// The pre-set-up update threads against the maker's update service in virtual time: the check, and
// the download that verifies, unpacks and checks the package before it takes the Update folder's
// place.
#include "setup/update/PreemptiveUpdateThreads.h"
#include "setup/update/UpdatePackage.h"

#include "UpdateWorld.h"
#include "mac/Journal.h"
#include "mac/Workspace.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace updatetest;

// Where the package lies between download and unpacking. It must be gone afterwards, whether the
// update succeeded or failed.
const std::string kDownloaded = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Temp/update";

class PreemptiveUpdateTest : public UpdateFixture {
protected:
    std::shared_ptr<CheckPreemptiveUpdateBackgroundThread> check(std::optional<std::string> model) {
        auto thread = std::make_shared<CheckPreemptiveUpdateBackgroundThread>(1033, std::move(model));
        EXPECT_TRUE(runToCompletion(thread));
        return thread;
    }
    // The URL is always that of the published package, so a caller spoils the download through the
    // CRC or through what it publishes.
    std::shared_ptr<DownloadPreemptiveUpdateBackgroundThread> download(std::uint32_t crc) {
        auto thread = std::make_shared<DownloadPreemptiveUpdateBackgroundThread>(
            "http://download.tarvolk.lan/" + std::string(kPackageName), crc);
        EXPECT_TRUE(runToCompletion(thread));
        return thread;
    }
    // Computed from the package as it stands now, so publishPackage must come first: the file has
    // to exist for the read to be dereferenced, and publishing again can change the CRC.
    std::uint32_t packageCRC() const { return sim::files::crc32(*sim::files::read(kPackageName)); }
    bool exists(const std::string& macPath) const { return std::filesystem::exists(root_.host(macPath)); }
    // An earlier update that a failed download must leave alone.
    void earlierUpdate() { root_.writeFile(kUpdateFolder + "/Setup.app/Contents/Info.plist", "earlier"); }
};

TEST_F(PreemptiveUpdateTest, CheckFindsTheOfferOrFailsWithoutAModel) {
    publishPackage(signedApplication());
    auto found = check("Vd52");
    EXPECT_TRUE(found->succeeded());
    EXPECT_EQ(found->updateURL(), "http://download.tarvolk.lan/" + std::string(kPackageName));
    EXPECT_EQ(found->updateCRC(), packageCRC());

    auto none = check(std::nullopt);
    EXPECT_FALSE(none->succeeded());
    EXPECT_FALSE(none->updateURL());
    // Still one request: without a model the thread fails before it asks the service.
    EXPECT_EQ(maker_->requests("SoftwareUpdate").size(), 1u);
}

TEST_F(PreemptiveUpdateTest, DownloadUnpacksAVerifiedPackageInPlaceOfTheEarlierOne) {
    earlierUpdate();
    Items items = signedApplication();
    // Bytes that spell the test's climbing-name marker are data like any other (a signature's
    // base64 may hold them too).
    items["Rurarud.app/Contents/Resources/Notes"] = "zz/ is no name here";
    publishPackage(items);
    auto thread = download(packageCRC());
    EXPECT_TRUE(thread->succeeded()) << log_->text();
    EXPECT_EQ(thread->extractedPath(), kUpdateFolderPath);
    EXPECT_EQ(root_.readFile(kUpdateFolder + "/Rurarud.app/Contents/MacOS/Rurarud"), "#!/bin/sh\n");
    EXPECT_EQ(root_.readFile(kUpdateFolder + "/Rurarud.app/Contents/Resources/Notes"), "zz/ is no name here");
    EXPECT_FALSE(exists(kUpdateFolder + "/Setup.app")) << "the earlier update is replaced whole";
    // The link inside the bundle must arrive as a link, not as a copy of what it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(root_.host(kUpdateFolder + "/Rurarud.app/Contents/Resources/Current")));
    EXPECT_FALSE(exists(kDownloaded));
    EXPECT_FALSE(exists(GetUnpackingFolderPath()));
}

// What the user's unzip made writable by everybody (as an archive's modes may ask) is 0755 once
// installed, the Update folder too: another user of the files' group can neither add, write nor remove
// an item.
TEST_F(PreemptiveUpdateTest, NobodyButTheUserCanWriteInTheInstalledUpdate) {
    publishPackage(signedApplication());
    root_.writeExecutable("/usr/bin/unzip",
                          "cp -R \"$RS_PLATFORM_ROOT/private/tmp/package/.\" \"$RS_PLATFORM_ROOT$2\" &&\n"
                          "chmod -R a+w \"$RS_PLATFORM_ROOT$2\"\n");
    auto thread = download(packageCRC());
    ASSERT_TRUE(thread->succeeded()) << log_->text();

    namespace fs = std::filesystem;
    const fs::path update = root_.host(kUpdateFolder);
    EXPECT_EQ(fs::status(update).permissions(), static_cast<fs::perms>(0755));
    std::size_t items = 0;
    for (const auto& entry : fs::recursive_directory_iterator(update)) {
        const fs::file_status status = entry.symlink_status();
        // A link's own mode bits say nothing about who may write to its target, so links are left
        // out of the count and the check.
        if (fs::is_symlink(status))
            continue;
        ++items;
        EXPECT_EQ(status.permissions(), static_cast<fs::perms>(0755)) << entry.path().lexically_relative(update);
    }
    // Guards against a loop that passes because it found little or nothing to check.
    EXPECT_GE(items, 6u);

    if (::geteuid() != 0)
        return; // only root can act as another user
    const fs::path folder = update / "Rurarud.app/Contents/MacOS";
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The folder is reached through a descriptor: the folders above it are not the question.
    const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    // The attempts are made in a child process because giving up root cannot be undone; the test
    // itself must keep its rights to carry on and clean up.
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t group = st.st_gid;
        // The groups are set before the user id, since after setuid the process no longer has the
        // right to change them. The child keeps the folder's own group, so that group write
        // permission would show.
        if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        // Each attempt that succeeds sets its own bit, so the exit status tells which ones did: 5
        // would mean that the executable was written and removed. The child leaves through _exit,
        // so it does not run the test program's exit handlers.
        int done = 0;
        if (const int fd = ::openat(folderFd, "Rurarud", O_WRONLY | O_CLOEXEC); fd >= 0)
            done |= 1;
        if (const int fd = ::openat(folderFd, "Added", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755); fd >= 0)
            done |= 2;
        if (::unlinkat(folderFd, "Rurarud", 0) == 0)
            done |= 4;
        ::_exit(done);
    }
    ::close(folderFd);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrote the executable, 2: added an item, 4: removed the executable "
                                         "(100: could not become the other user)";
}

// Each case spoils one thing in an otherwise good package: its CRC, name, signer, contents after
// signing, or an entry or link that leads outside. An empty identity leaves the bundle unsigned,
// and a null line means that no particular log text is expected.
TEST_F(PreemptiveUpdateTest, AFailedPackageLeavesTheEarlierUpdateAndLaunchesNothing) {
    struct Case {
        const char* name;
        Items items;
        std::string identity;
        Items afterSigning;
        Items extraEntries;
        bool wrongCRC;
        const char* line;
    } cases[] = {
        {"CRC mismatch",
         signedApplication(),
         kIdentity,
         {},
         {},
         true,
         "DownloadPreemptiveUpdateBackgroundThread : crc check failed on downloaded file."},
        {"another bundle name", signedApplication("Other.app"), kIdentity, {}, {}, false, nullptr},
        {"unsigned", signedApplication(), "", {}, {}, false, "the bundle is not signed"},
        {"signed by another identity",
         signedApplication(),
         "Somebody Else",
         {},
         {},
         false,
         "The update's code signature is not the running application's"},
        {"changed after signing",
         signedApplication(),
         kIdentity,
         {{"Rurarud.app/Contents/MacOS/Rurarud", "changed"}},
         {},
         false,
         "the bundle's contents differ from what was signed"},
        {"file added after signing",
         signedApplication(),
         kIdentity,
         {{"Rurarud.app/Contents/MacOS/extra", "x"}},
         {},
         false,
         "the bundle's contents differ from what was signed"},
        {"entry climbing out",
         signedApplication(),
         kIdentity,
         {},
         {{"zz/zz/escaped", "x"}},
         false,
         "could not be unpacked whole"},
        // The user's unzip refuses the link: the package cannot be unpacked whole.
        {"link leading out", signedApplication(), kIdentity, {}, {}, false, "could not be unpacked whole"},
        {"link leading out through a link it made",
         signedApplication(),
         kIdentity,
         {},
         {},
         false,
         "could not be unpacked whole"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        earlierUpdate();
        // A value starting with "->" makes the item a link. From Contents/Resources the four steps
        // up pass Contents, Rurarud.app and the package's top folder and end one level above it.
        if (std::string(c.name) == "link leading out")
            c.items["Rurarud.app/Contents/Resources/Up"] = "->../../../../Temp";
        // Read as text, L stays inside: four steps up from d1/d2/c end at the package's top
        // folder. But c is a link to d1, so when followed the steps go from d1 to Rurarud.app, to
        // the top folder and then two levels above it. Only resolving the links on the way shows
        // this.
        if (std::string(c.name) == "link leading out through a link it made") {
            c.items["Rurarud.app/d1/d2/c"] = "->..";
            c.items["Rurarud.app/L"] = "->d1/d2/c/../../../../Temp";
        }
        publishPackage(c.items, c.identity, c.afterSigning, c.extraEntries);
        // Taken after publishPackage, because the items, signer and extra entries of the case
        // decide the package's bytes. Adding 1 gives a CRC that cannot match.
        auto thread = download(c.wrongCRC ? packageCRC() + 1 : packageCRC());
        EXPECT_FALSE(thread->succeeded());
        EXPECT_FALSE(thread->extractedPath());
        if (c.line) {
            EXPECT_TRUE(log_->contains(c.line)) << log_->text();
        }
        EXPECT_EQ(root_.readFile(kUpdateFolder + "/Setup.app/Contents/Info.plist"), "earlier");
        EXPECT_FALSE(exists(kUpdateFolder + "/Rurarud.app"));
        EXPECT_FALSE(exists(kDownloaded));
        EXPECT_FALSE(exists(GetUnpackingFolderPath()));
        // Where the climbing entry would land if it were written out.
        EXPECT_FALSE(exists("/Library/Application Support/Tarvolk/escaped"));
        // A refused package must not lead to an application being launched, so the journal of
        // launches stays empty.
        EXPECT_TRUE(mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind).empty());
    }
}

// The download fails in every case, since this unzip makes links and no application; what tells
// the cases apart is whether the link refusal is logged. In the second case c leads to d1, so
// three steps up from it end two levels above the package. In the third, L leads to d1/d2 and
// Current to L, all inside.
TEST_F(PreemptiveUpdateTest, LinksAnUnzipLeftInThePackageAreJudgedWhereTheyLead) {
    // An unzip of the user's that lets every link through, so that what the updater itself checks
    // is what decides.
    struct Case {
        const char* name;
        const char* links; // "name target" lines beneath the unpacking folder
        bool escapes;
    } cases[] = {
        {"a link that climbs out", "Rurarud.app/Up ../../../Temp", true},
        {"a link that climbs out through another link", "d1/d2/c ..\nL d1/d2/c/../../../Tarvolk Rurarud", true},
        {"links that stay inside through another link", "d1/d2/c ..\nL d1/d2/c/d2\nRurarud.app/Current ../L", false},
    };
    publishPackage(signedApplication());
    const std::string refusal = "The update package holds a link that leads out of it";
    // The log keeps the lines of earlier cases, so the refusals are counted and compared before
    // and after a run; a plain search would find an old one.
    auto refusals = [&] {
        const std::string text = log_->text();
        std::size_t count = 0;
        for (auto at = text.find(refusal); at != std::string::npos; at = text.find(refusal, at + 1))
            ++count;
        return count;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        earlierUpdate();
        const std::size_t before = refusals();
        // The script ignores the package and creates only the links listed. The newline added
        // after the list is needed, because the shell's read reports failure on an unfinished last
        // line and the loop would skip it. Read puts the rest of a line into target, so a target
        // may contain a space.
        root_.writeExecutable("/usr/bin/unzip",
                              "cd \"$RS_PLATFORM_ROOT$2\" || exit 9\n"
                              "printf '" +
                                  std::string(c.links) +
                                  "\\n' | while read name target; do\n"
                                  "  mkdir -p \"$(dirname \"$name\")\" && ln -s \"$target\" \"$name\"\n"
                                  "done\n");
        auto thread = download(packageCRC());
        EXPECT_FALSE(thread->succeeded());
        EXPECT_EQ(refusals() - before, c.escapes ? 1u : 0u) << log_->text();
        EXPECT_EQ(root_.readFile(kUpdateFolder + "/Setup.app/Contents/Info.plist"), "earlier");
        EXPECT_FALSE(exists(GetUnpackingFolderPath()));
    }
}

// The two seconds are a minimum, not an addition: a quick download is held until 2000 ms, while
// one that takes 3000 ms ends at once and not at 5000. The upper limits allow 100 ms on top.
TEST_F(PreemptiveUpdateTest, DownloadThreadEndsNoSoonerThanTwoSecondsAfterItStarted) {
    publishPackage(signedApplication());
    struct Case {
        const char* name;
        std::uint64_t stallMs;
        std::uint64_t least;
        std::uint64_t most;
    } cases[] = {
        {"quick download", 0, 2000, 2100},
        // The stall's end stops the clock until the maker answers, however slowly it looks at the clock.
        {"download of 3 s", 3000, 3000, 3100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        maker_->clearFaults();
        // A stall of 0 means no fault at all, so the quick case runs against a maker that answers
        // normally.
        if (c.stallMs)
            maker_->addFault(
                {.service = "Download", .call = 0, .kind = simmaker::FaultKind::Stall, .stallMs = c.stallMs});
        const std::uint64_t start = mac::Clock::monotonicMs();
        auto thread = download(packageCRC());
        const std::uint64_t took = mac::Clock::monotonicMs() - start;
        EXPECT_GE(took, c.least);
        EXPECT_LE(took, c.most);
        EXPECT_TRUE(thread->succeeded());
    }
}

// Three ways to fail: a body that is not the package, an address that cannot be fetched from, and
// no URL at all. None may leave a downloaded file or touch the earlier update.
TEST_F(PreemptiveUpdateTest, AFailedDownloadIsLoggedAndLeavesNoFile) {
    earlierUpdate();
    publishPackage(signedApplication());
    maker_->addFault({.service = "Download", .call = 0, .kind = simmaker::FaultKind::NotFound});
    auto missing =
        std::make_shared<DownloadPreemptiveUpdateBackgroundThread>("http://download.tarvolk.lan/updates/none.zip", 0);
    ASSERT_TRUE(runToCompletion(missing));
    // A 404 page is downloaded like any other body; its CRC then fails.
    EXPECT_FALSE(missing->succeeded());
    // Here the transfer itself fails, unlike the 404 above, and this is the case that the log line
    // checked below belongs to.
    auto refused = std::make_shared<DownloadPreemptiveUpdateBackgroundThread>("http://10.1.2.3/update.zip", 0);
    ASSERT_TRUE(runToCompletion(refused));
    EXPECT_FALSE(refused->succeeded());
    EXPECT_TRUE(log_->contains("DownloadPreemptiveUpdateBackgroundThread : downloaded failed."));
    EXPECT_FALSE(exists(kDownloaded));
    EXPECT_EQ(root_.readFile(kUpdateFolder + "/Setup.app/Contents/Info.plist"), "earlier");
    // A thread made without a URL still runs to its end and reports failure.
    auto none = std::make_shared<DownloadPreemptiveUpdateBackgroundThread>(std::nullopt, 0);
    ASSERT_TRUE(runToCompletion(none));
    EXPECT_FALSE(none->succeeded());
}

} // namespace
