#pragma once
// One platform root with the helper installed and running, shared by the cases of a test suite.
//
// Installing the helper starts two sanitizer processes (the job-blessing stand-in and the helper),
// much of a simple case's time. A shared helper is installed once; before each case the root is put
// back to what it was right after that install with the install's own traces gone (journal, system
// log, authorization): every file, folder, mode, attribute, world-state document and journal as a
// fresh root has them, plus the helper's own state (the installed helper, its launchd property list
// and job, its socket and its log). A helper that a case stopped, replaced or cut off from its
// socket is noticed then and a fresh root is installed in its place.
//
// Cases that test the blessing, installing, versioning, or the helper's own start and stop keep a
// fresh root and helper each (HelperFixture's per-case mode).

#include "mac/HelperConnection.h"
#include "support/InstalledHelper.h"
#include "support/RootSnapshot.h"
#include "support/TempRoot.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace simhelper {

class SharedHelper {
public:
    // The shared helper for the world, its root put back for a new case and made current; made
    // anew when there is none yet, the world differs or the helper is not the installed one.
    static SharedHelper& forCase(const mac::Value& world) {
        auto& shared = current();
        if (shared && shared->world_ == world && shared->reset())
            return *shared;
        end();
        shared.reset(new SharedHelper(world));
        return *shared;
    }

    // Stops the shared helper and removes its root.
    static void end() {
        auto& shared = current();
        if (!shared)
            return;
        shared->root_->makeCurrent();
        shared->stopRunningHelper();
        shared.reset();
    }

    // How many times a shared helper was installed in this process.
    static int& installs() {
        static int count = 0;
        return count;
    }

    testsupport::TempRoot& root() { return *root_; }
    InstalledHelper& helper() { return *helper_; }
    // The installed helper's process.
    pid_t pid() const { return pid_; }
    // The relative paths the last reset put back.
    const std::vector<std::filesystem::path>& lastReset() const { return lastReset_; }

    // What the running helper owns below the root, kept from case to case.
    static bool isHelperState(const std::filesystem::path& relative) {
        const std::string text = relative.generic_string();
        const std::string label = kHelperLabel;
        const std::string helperState[] = {".sim/mach",
                                           ".sim/state/launchd.plist",
                                           ".sim/state/launchd.gen",
                                           ".sim/state/launchd.lock",
                                           "Library/PrivilegedHelperTools/" + label,
                                           "Library/PrivilegedHelperTools/" + label + ".embedded.plist",
                                           "Library/LaunchDaemons/" + label + ".plist",
                                           "private/var/log/" + label + ".log"};
        for (const std::string& kept : helperState)
            if (text == kept || text.rfind(kept + "/", 0) == 0)
                return true;
        return false;
    }

    ~SharedHelper() = default;
    SharedHelper(const SharedHelper&) = delete;
    SharedHelper& operator=(const SharedHelper&) = delete;

private:
    static std::unique_ptr<SharedHelper>& current() {
        static std::unique_ptr<SharedHelper> shared;
        return shared;
    }

    explicit SharedHelper(const mac::Value& world) : world_(world) {
        root_ = std::make_unique<testsupport::TempRoot>(world);
        helper_ = std::make_unique<InstalledHelper>(*root_);
        const auto& root = root_->path();
        snapshot_ = std::make_unique<testsupport::RootSnapshot>(root, root.parent_path() /
                                                                          (root.filename().string() + "-pristine"));
        ++installs();
        bool installed = SMJobBlessAppController::helperAppController()->isValid(true);
        InstalledHelper::releaseController();
        EXPECT_TRUE(installed) << "the shared helper could not be installed";
        pid_ = static_cast<pid_t>(InstalledHelper::helperJob()["PID"].asInteger(0));
        socketInode_ = socketInode();
        // The helper's state joins the record; the install's other traces go.
        snapshot_->retake(isHelperState);
        snapshot_->restore();
    }

    // The root put back; false when the helper is no longer the one installed and serving.
    bool reset() {
        root_->makeCurrent();
        InstalledHelper::releaseController();
        const pid_t running = static_cast<pid_t>(InstalledHelper::helperJob()["PID"].asInteger(0));
        lastReset_ = snapshot_->restore(isGeneration);
        announceRestoredDocuments();
        if (running != pid_ || pid_ <= 1 || ::kill(pid_, 0) != 0 || socketInode() != socketInode_) {
            if (running > 1 && running != pid_)
                ::kill(running, SIGTERM);
            return false;
        }
        int fd = mac::HelperWire::connectToService(kHelperMachServiceName);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    // A world-state document's generation only rises: readers that keep what they read by its
    // generation (the network preferences do) must see a document put back as a changed one.
    static bool isGeneration(const std::filesystem::path& relative) {
        return relative.parent_path() == ".sim/state" && relative.extension() == ".gen";
    }

    void announceRestoredDocuments() const {
        for (const auto& relative : lastReset_) {
            if (relative.parent_path() != ".sim/state" || relative.extension() != ".plist")
                continue;
            const auto generation = mac::WorldState::file(relative.stem().string()).replace_extension(".gen");
            auto current = mac::readPlistFile(generation);
            const long long next = (current ? current->asInteger() : 0) + 1;
            mac::writePlistFile(generation, mac::Value(next), mac::PlistFormat::Xml, nullptr, 0600);
        }
    }

    static ino_t socketInode() {
        struct stat st {};
        return ::lstat(mac::HelperWire::socketPath(kHelperMachServiceName).c_str(), &st) == 0 ? st.st_ino : 0;
    }

    // The installed helper, and one a case put in its place.
    void stopRunningHelper() {
        InstalledHelper::releaseController();
        const pid_t running = static_cast<pid_t>(InstalledHelper::helperJob()["PID"].asInteger(0));
        if (running > 1 && running != pid_)
            ::kill(running, SIGTERM);
        if (pid_ > 1)
            ::kill(pid_, SIGTERM);
    }

    mac::Value world_;
    std::unique_ptr<testsupport::TempRoot> root_;
    std::unique_ptr<InstalledHelper> helper_;
    std::unique_ptr<testsupport::RootSnapshot> snapshot_;
    pid_t pid_ = 0;
    ino_t socketInode_ = 0;
    std::vector<std::filesystem::path> lastReset_;
};

} // namespace simhelper
