#pragma once
// A laid-out Mac for the update services: the small world with its Setup bundle signed by the world's
// own identity, the helper's stand-ins, the user's unzip at "/usr/bin/unzip", the product folder, and
// the maker's update service on loopback offering "Ktx-Vd52" packages; in virtual time.
#include "MakerSim.h"
#include "mac/Clock.h"
#include "mac/FileManager.h"
#include "mac/Host.h"
#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "platform/setup/InstallLocations.h"
#include "platform/setup/Versioning.h"
#include "services/BackgroundThread.h"
#include "services/HSStoredPreferences.h"
#include "support/AppLog.h"
#include "support/HelperFixture.h"
#include "support/ServeMainLoop.h"
#include "world/CodeSigning.h"
#include "world/Files.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace updatetest {

inline constexpr const char* kIdentity = "Tarvolk Systems";
inline constexpr const char* kRunningBundle = "/Volumes/Tarvolk/Setup.app";
inline constexpr const char* kPackageName = "updates/Rurarud-2.0.zip";
inline constexpr auto kEventLimit = std::chrono::seconds(60);
inline const std::string kUpdateFolder = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Update";

inline mac::Value updateWorld() {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value tools = world["Tools"].isDictionary() ? world["Tools"] : mac::Value(mac::Dictionary{});
    tools.set("/usr/bin/unzip", "sim/helper/sim-unzip");
    world.set("Tools", tools);
    world.set("CodeSigning",
              mac::Value::dictionary({{"Identity", kIdentity}, {"Bundles", mac::Value(mac::Array{kRunningBundle})}}));
    mac::Value software = mac::Value::dictionary({{"Type", "Ktx-Vd52"}, {"Version", "2.0"}, {"File", kPackageName}});
    world.set("Maker", mac::Value::dictionary(
                           {{"Update", mac::Value::dictionary({{"Software", mac::Value(mac::Array{software})}})}}));
    return world;
}

// Serves the main loop (virtual time moves only through the sleepers) until pred holds.
inline bool serveUntil(const std::function<bool()>& pred) {
    return testsupport::serveMainLoopUntil(pred, kEventLimit);
}

// Starts the thread and serves the main loop until its callback has run.
template <class Thread> bool runToCompletion(const std::shared_ptr<Thread>& thread) {
    struct Owner {
        bool done = false;
        void finished(BackgroundThread*) { done = true; }
    };
    auto owner = std::make_shared<Owner>();
    thread->startWithDelegate(owner, &Owner::finished);
    return serveUntil([&] { return owner->done; });
}

// The items of a package: relative path -> contents; a value starting with "->" makes a link.
using Items = std::map<std::string, std::string>;

class UpdateFixture : public simhelper::SharedHelperFixture {
public:
    // The update world by default; the maker answers over plain HTTP unless https is asked for.
    explicit UpdateFixture(const mac::Value& world = updateWorld(), bool https = false)
        : simhelper::SharedHelperFixture(world), https_(https) {}

    void SetUp() override {
        simhelper::HelperFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The helper and the Wi-Fi tool were put into the running bundle after the layout signed it.
        sim::signBundle(root_.path(), kRunningBundle, kIdentity);
        connectedController();
        mac::MainLoop::setMainThread();
        mac::Clock::setVirtualWallStart(std::chrono::system_clock::from_time_t(1700000000));
        mac::Host::reload();
        ResetBundleVersionCache();
        HSStoredPreferences::resetSharedPreferences();
        std::filesystem::create_directories(root_.host(kProductFolderPath));
        log_ = std::make_unique<testsupport::AppLog>();
        simmaker::MakerOptions options = simmaker::MakerOptions::fromSection(mac::WorldState::read("Maker"));
        options.worldState = true;
        options.https = https_;
        maker_ = std::make_unique<simmaker::MakerSim>(options);
        maker_->start();
    }
    void TearDown() override {
        maker_.reset();
        HSStoredPreferences::resetSharedPreferences();
        simhelper::HelperFixture::TearDown();
        ResetBundleVersionCache();
    }

    // A bundle made beneath a scratch folder of the root, signed by the identity (none: unsigned),
    // then zipped as the package the service offers; the items are changed after signing when asked.
    void publishPackage(const Items& items, const std::string& identity = kIdentity, const Items& afterSigning = {},
                        const Items& extraEntries = {}) {
        const std::string scratch = "/private/tmp/package";
        std::filesystem::remove_all(root_.host(scratch));
        auto write = [&](const Items& list) {
            for (const auto& [relative, contents] : list) {
                const auto host = root_.host(scratch + "/" + relative);
                std::filesystem::create_directories(host.parent_path());
                std::filesystem::remove(host);
                if (contents.rfind("->", 0) == 0)
                    std::filesystem::create_symlink(contents.substr(2), host);
                else
                    root_.writeFile(scratch + "/" + relative, contents);
            }
        };
        write(items);
        if (!identity.empty())
            for (const auto& entry : std::filesystem::directory_iterator(root_.host(scratch)))
                sim::signBundle(root_.path(), scratch + "/" + entry.path().filename().string(), identity);
        write(afterSigning);
        mac::Value entries{mac::Dictionary{}};
        const auto base = root_.host(scratch);
        for (auto it = std::filesystem::recursive_directory_iterator(base);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            const std::string relative = it->path().lexically_relative(base).generic_string();
            if (it->is_symlink())
                entries.set(relative,
                            mac::Value::dictionary({{"Link", std::filesystem::read_symlink(it->path()).string()}}));
            else if (it->is_directory())
                entries.set(relative + "/", "");
            else
                entries.set(relative, root_.readFile(scratch + "/" + relative));
        }
        for (const auto& [name, contents] : extraEntries)
            entries.set(name, contents);
        sim::files::put(kPackageName, withClimbingNames(sim::makeStoredZip(entries)));
    }

    // The layout's zip writer refuses names that climb: "zz/" in an entry's name is turned into "../"
    // in the stored archive (the same length, and the CRC covers only the contents). Only the names
    // are touched, in the central directory and in each local header: the same bytes in a member's
    // data (a signature's base64 may spell them) stay as they are.
    static std::string withClimbingNames(std::string zip) {
        auto number = [&](std::size_t at, int bytes) {
            std::size_t value = 0;
            for (int i = bytes - 1; i >= 0; --i)
                value = value << 8 | static_cast<unsigned char>(zip.at(at + static_cast<std::size_t>(i)));
            return value;
        };
        auto rename = [&](std::size_t at, std::size_t length) {
            for (std::size_t i = at; i + 3 <= at + length; ++i)
                if (zip.compare(i, 3, "zz/") == 0)
                    zip.replace(i, 3, "../");
        };
        const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
        std::size_t entry = number(end + 16, 4);
        for (std::size_t count = number(end + 10, 2); count > 0; --count) {
            const std::size_t nameLength = number(entry + 28, 2);
            const std::size_t local = number(entry + 42, 4);
            rename(entry + 46, nameLength);
            rename(local + 30, number(local + 26, 2));
            entry += 46 + nameLength + number(entry + 30, 2) + number(entry + 32, 2);
        }
        return zip;
    }

    static Items signedApplication(const std::string& bundleName = "Rurarud.app") {
        return {{bundleName + "/Contents/Info.plist",
                 "<plist><dict><key>CFBundleExecutable</key><string>Rurarud</string></dict></plist>"},
                {bundleName + "/Contents/MacOS/Rurarud", "#!/bin/sh\n"},
                {bundleName + "/Contents/Resources/Current", "->../MacOS/Rurarud"}};
    }

    bool https_ = false;
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    std::unique_ptr<testsupport::AppLog> log_;
    std::unique_ptr<simmaker::MakerSim> maker_;
};

} // namespace updatetest
