#pragma once
// One platform root with the helper installed and running, shared by the cases of a test program
// that use the same world.
//
// Installing the helper starts two sanitizer processes (the job-blessing stand-in and the helper),
// much of a simple case's time. A shared helper is installed once per world; before each case the
// root is put back to what it was right after that install with the install's own traces gone
// (journal, system log, authorization): every file, folder, mode, attribute, world-state document and
// journal as a fresh root has them, plus the helper's own state (the installed helper, its launchd
// property list and job, its socket and its log). A helper that a case stopped, replaced or cut off
// from its socket is noticed then and a fresh root is installed in its place. The shared helpers end
// with the program's tests (or, past a few worlds, the one used longest ago).
//
// Kept across suites rather than ended with each: ctest runs a program as shards, and GoogleTest
// deals a suite's cases out to all of them in turn, so a shard sees a few cases of many suites.
//
// Cases that test the blessing, installing, versioning, or the helper's own start and stop keep a
// fresh root and helper each (HelperFixture's per-case mode).

#include <gtest/gtest.h>

#include "mac/HelperConnection.h"
#include "support/InstalledHelper.h"
#include "support/RootSnapshot.h"
#include "support/TempRoot.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace simhelper {

class SharedHelper {
public:
    // Worlds whose helpers are kept at once.
    static constexpr std::size_t kKeptWorlds = 3;
    // Generous: a sanitizer-built helper on a loaded machine answers in well under a second.
    static constexpr std::uint64_t kNameQueryTimeoutMs = 60000;

    // The shared helper for the world, its root put back for a new case and made current; made
    // anew when there is none yet for the world or its helper is not the installed one.
    static SharedHelper& forCase(const mac::Value& world) {
        auto& shared = all();
        auto found = std::find_if(shared.begin(), shared.end(), [&](const auto& one) { return one->world_ == world; });
        if (found != shared.end()) {
            std::unique_ptr<SharedHelper> one = std::move(*found);
            shared.erase(found);
            if (one->reset()) {
                shared.push_back(std::move(one));
                return *shared.back();
            }
            one->finish();
        }
        while (shared.size() >= kKeptWorlds) {
            shared.front()->finish();
            shared.erase(shared.begin());
        }
        shared.push_back(std::unique_ptr<SharedHelper>(new SharedHelper(world)));
        return *shared.back();
    }

    // Stops every shared helper and removes their roots.
    static void end() {
        auto& shared = all();
        while (!shared.empty()) {
            shared.back()->finish();
            shared.pop_back();
        }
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
    static std::vector<std::unique_ptr<SharedHelper>>& all() {
        static std::vector<std::unique_ptr<SharedHelper>> shared;
        return shared;
    }

    // Stops the helper; the root goes with the object.
    void finish() {
        root_->makeCurrent();
        stopRunningHelper();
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
        if (!answersItsName())
            return false;
        // The question's own journal entry goes too.
        snapshot_->restore(isGeneration);
        return true;
    }

    // A helper that was sent a signal may still take a connection before it ends: only an answer
    // tells that it serves.
    static bool answersItsName() {
        auto connection = mac::HelperConnection::connectionWithRegisteredName(kHelperMachServiceName);
        if (!connection)
            return false;
        connection->setReplyTimeoutMs(kNameQueryTimeoutMs);
        const auto name = connection->sendMessage("GetName");
        return name && name->isString() && name->string() == kHelperLabel;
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

// The shared helpers end with the program's tests, before anything static goes.
class SharedHelperEnvironment : public ::testing::Environment {
public:
    void TearDown() override { SharedHelper::end(); }
};

inline ::testing::Environment* const kSharedHelperEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedHelperEnvironment);

} // namespace simhelper
