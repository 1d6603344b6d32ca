#include "world/World.h"

#include "support/TempRoot.h"
#include "support/WaitUntil.h"

#include "mac/Journal.h"
#include "mac/Workspace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The TempRoot lays out the world as it is constructed, and host() turns a Mac path into the place
// below the root where it lies.
TEST(World, LaysOutTheMacFoldersAndHostFiles) {
    testsupport::TempRoot root;
    for (const char* folder : {"/Applications", "/Library/LaunchDaemons", "/Library/PrivilegedHelperTools",
                               "/Library/Preferences/SystemConfiguration", "/Users/tester/Library/Preferences",
                               "/usr/bin", "/usr/sbin", "/Volumes/Tarvolk/Setup.app/Contents/Resources/lcid/1033"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(fs::is_directory(root.host(folder)));
    }
    auto version = mac::readPlistFile(root.host("/System/Library/CoreServices/SystemVersion.plist"));
    // readPlistFile gives an empty result for a file it cannot read, so this has to stop the test
    // before the dereference.
    ASSERT_TRUE(version);
    EXPECT_EQ((*version)["ProductVersion"].string(), "10.8.5");
    EXPECT_TRUE(fs::exists(root.path() / ".sim" / "world.plist"));
}

TEST(World, RejectsBadWorlds) {
    // The process id keeps test programs that run side by side out of each other's folder.
    auto dir = fs::temp_directory_path() / ("rs-world-bad-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A well-formed plist, so the refusal has to come from what the description lacks;
    // missing.plist is never written and tests the reading itself.
    mac::writePlistFile(dir / "nohost.plist", mac::Value::dictionary({{"Bundles", mac::Value::array({})}}));
    EXPECT_THROW(sim::loadWorld(dir / "nohost.plist"), std::runtime_error);
    EXPECT_THROW(sim::loadWorld(dir / "missing.plist"), std::runtime_error);

    mac::Value escaping = testsupport::TempRoot::smallWorld();
    // Joined to the root, this path climbs two levels: from dir/root to dir, and from there to the
    // temporary folder, where evil.app would land outside the world.
    escaping.mutableDictionary()["Bundles"] =
        mac::Value::array({mac::Value::dictionary({{"Path", "/../../evil.app"}})});
    EXPECT_THROW(sim::layoutRoot(escaping, dir / "root"), std::runtime_error);
    EXPECT_THROW(sim::layoutRoot(escaping, "/"), std::runtime_error);
    fs::remove_all(dir);
}

// Every entry below a folder: relative path -> the file's contents, or "(folder)".
std::map<std::string, std::string> worldTargetListing(const fs::path& top) {
    // Keyed by relative path and sorted by the map, so two listings compare equal whatever order
    // the file system returns entries in. Modes and owners are not recorded.
    std::map<std::string, std::string> listing;
    // The iterator does not descend into folders reached through links, so a link is one entry and
    // its target's contents are not listed a second time.
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        std::ifstream in(entry.path());
        std::stringstream contents;
        if (entry.is_regular_file())
            contents << in.rdbuf();
        // Type checks follow links, so a link to a folder also reads "(folder)". What is neither
        // folder nor regular file, a dangling link for instance, gets empty contents.
        listing[fs::relative(entry.path(), top).string()] = entry.is_directory() ? "(folder)" : contents.str();
    }
    return listing;
}

TEST(World, LaysOutOnlyInAMissingOrEmptyFolderOrOverAnEarlierWorld) {
    const mac::Value world = testsupport::TempRoot::smallWorld();
    // Each row pairs a target's earlier contents with the fresh option and says whether a layout
    // may go ahead. fresh must not decide that: the user's folder is refused with it and without
    // it.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare; // given the folder, which does not exist yet
        bool fresh;
        bool laidOut;
    } cases[] = {
        {"a missing folder", [](const fs::path&) {}, true, true},
        {"an empty folder", [](const fs::path& dir) { fs::create_directories(dir); }, true, true},
        {"an earlier world", [&](const fs::path& dir) { sim::layoutRoot(world, dir); }, true, true},
        {"an earlier world, kept", [&](const fs::path& dir) { sim::layoutRoot(world, dir); }, false, true},
        {"a world laid out before its marker",
         [](const fs::path& dir) {
             // Has .sim/world.plist but no .sim/world-root. The description alone is enough to be
             // taken for an earlier world, and the layout then adds the marker.
             fs::create_directories(dir / ".sim");
             std::ofstream(dir / ".sim/world.plist") << "<plist/>";
         },
         true, true},
        {"a user's folder",
         [](const fs::path& dir) {
             fs::create_directories(dir / "Documents");
             std::ofstream(dir / "Documents/letter.txt") << "keep me";
         },
         true, false},
        {"a user's folder, kept",
         [](const fs::path& dir) {
             fs::create_directories(dir / "Documents");
             std::ofstream(dir / "Documents/letter.txt") << "keep me";
         },
         false, false},
        {"a hidden file alone",
         [](const fs::path& dir) {
             // A hidden file counts as contents, so a folder that looks empty in a plain listing
             // is still refused.
             fs::create_directories(dir);
             std::ofstream(dir / ".profile") << "keep me";
         },
         true, false},
        {"a state folder without the marker",
         [](const fs::path& dir) {
             // A .sim folder by itself proves nothing: with neither the marker nor world.plist in
             // it, the folder is treated as a user's.
             fs::create_directories(dir / ".sim/state");
             std::ofstream(dir / ".sim/state/notes") << "keep me";
         },
         true, false},
        {"a file", [](const fs::path& dir) { std::ofstream(dir) << "keep me"; }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pattern = (fs::temp_directory_path() / "rs-world-target.XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in the string itself, so from here on
        // pattern is the folder's path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The target is one level below the folder made for the case, so it can be missing or be a
        // file, and the listing of pattern also notices anything created beside it.
        const fs::path dir = fs::path(pattern) / "root";
        c.prepare(dir);
        // Taken after prepare and before the layout, so it holds just what the case put there.
        const std::map<std::string, std::string> before = worldTargetListing(pattern);
        sim::LayoutOptions options;
        options.fresh = c.fresh;
        if (c.laidOut) {
            sim::layoutRoot(world, dir, options);
            EXPECT_TRUE(fs::exists(dir / ".sim/world-root"));
            EXPECT_TRUE(fs::exists(dir / "System/Library/CoreServices/SystemVersion.plist"));
            // A root laid out in an empty folder can be laid out again.
            EXPECT_NO_THROW(sim::layoutRoot(world, dir));
        } else {
            // Only RefusedRoot is caught: an exception of another type leaves the test body and
            // fails it, so a layout that broke halfway cannot pass for a refusal.
            try {
                sim::layoutRoot(world, dir, options);
                ADD_FAILURE() << "laid out";
            } catch (const sim::RefusedRoot& e) {
                EXPECT_NE(std::string(e.what()).find("refusing to lay out a world in " + dir.string()),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(worldTargetListing(pattern), before) << "nothing changed";
        }
        fs::remove_all(pattern);
    }
}

// A run holds a lock on its world's folder while it uses it: a layout over an earlier world keeps the folder
// itself and replaces what is in it.
TEST(World, ALayoutOverAnEarlierWorldKeepsTheFolderItself) {
    const mac::Value world = testsupport::TempRoot::smallWorld();
    std::string pattern = (fs::temp_directory_path() / "rs-world-again.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = fs::path(pattern) / "root";
    sim::layoutRoot(world, dir);
    // A file no layout makes. Its absence afterwards shows that the contents were really replaced
    // and not merely written over.
    std::ofstream(dir / "left-by-a-run") << "gone after the next layout";
    struct stat before {};
    ASSERT_EQ(::stat(dir.c_str(), &before), 0);

    sim::layoutRoot(world, dir);
    struct stat after {};
    ASSERT_EQ(::stat(dir.c_str(), &after), 0);
    // The inode number tells a kept folder from a new one of the same name. A lock belongs to the
    // inode, so after a remove and create the run would hold a lock on a folder no longer at this
    // path.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(fs::exists(dir / "left-by-a-run"));
    EXPECT_TRUE(fs::exists(dir / "System/Library/CoreServices/SystemVersion.plist"));
    fs::remove_all(pattern);
}

// A world is laid out only where no other user can change it: its folder the user's and writable by the user
// alone (sticky or not), each folder above where links on its path lead the user's or root's and writable by no
// one else unless sticky, each link on its path the user's or root's. Anything else is refused untouched.
TEST(World, LaysOutOnlyInAFolderNoOtherUserCanChange) {
    // chown takes the bare number, so no account with this id has to exist; it just has to differ
    // from the user running the test.
    constexpr uid_t kAnotherUser = 65534;
    const mac::Value world = testsupport::TempRoot::smallWorld();
    // In octal: open is 0777, sticky 1777, groupWrites 0770 and groupReads 0750. Of these,
    // groupReads alone passes for the world's own folder, and sticky passes for a folder above it.
    const fs::perms open = fs::perms::all, sticky = fs::perms::all | fs::perms::sticky_bit,
                    groupWrites = fs::perms::owner_all | fs::perms::group_all,
                    groupReads = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    // These are the ends of the messages. The check below puts the target and the offending path
    // in front and compares the whole text, so a change of wording in the layout has to be made
    // here too.
    const std::string writable = "may be written by other users; the simulated world goes only in a folder that only "
                                 "you may write to";
    const std::string writableAbove = "may be written by other users (and is not sticky); the simulated world goes "
                                      "only in a folder that only you may write to";
    const std::string another = "belongs to another user; the simulated world goes only in a folder of your own";
    struct Case {
        const char* name;
        // Given the test's own folder, makes what the case needs and answers the world's path and the path the
        // refusal names ("" when the world is laid out).
        std::function<std::pair<fs::path, fs::path>(const fs::path&)> prepare;
        // Empty when the world must be laid out, which also chooses the branch taken below.
        std::string refusal;
        bool anotherUser = false;
    } cases[] = {
        {"the user's, closed to the group's writes",
         [&](const fs::path& top) {
             fs::create_directory(top / "w");
             // Modes are set in a step of their own because the one create_directory gives depends
             // on the umask the test was started with.
             fs::permissions(top / "w", groupReads);
             return std::pair{top / "w", fs::path()};
         },
         ""},
        {"the user's, sticky and open to all",
         [&](const fs::path& top) {
             fs::create_directory(top / "w");
             // The sticky bit keeps others from renaming or deleting what is not theirs, but they
             // may still add entries, so it does not help the world's own folder.
             fs::permissions(top / "w", sticky);
             return std::pair{top / "w", top / "w"};
         },
         writable},
        {"the user's, its group may write",
         [&](const fs::path& top) {
             fs::create_directory(top / "w");
             fs::permissions(top / "w", groupWrites);
             return std::pair{top / "w", top / "w"};
         },
         writable},
        {"missing, in a sticky folder open to all",
         [&](const fs::path& top) {
             fs::create_directory(top / "shared");
             // The situation of a world placed directly in /tmp: others can write to the parent,
             // but cannot move the user's folder away.
             fs::permissions(top / "shared", sticky);
             return std::pair{top / "shared" / "w", fs::path()};
         },
         ""},
        {"missing, in a folder open to all",
         [&](const fs::path& top) {
             fs::create_directory(top / "shared");
             // Without the sticky bit anyone could rename the world's folder and put another in
             // its place, so the refusal names the parent, not the missing target.
             fs::permissions(top / "shared", open);
             return std::pair{top / "shared" / "w", top / "shared"};
         },
         writableAbove},
        {"reached by the user's link, its folder in a folder open to all",
         [&](const fs::path& top) {
             fs::create_directories(top / "shared" / "w");
             fs::permissions(top / "shared", open);
             // The link lies in a closed folder but leads into an open one. The folders above the
             // link's target must be checked as well, and the refusal names top/shared although
             // the caller asked for top/link.
             fs::create_directory_symlink(top / "shared" / "w", top / "link");
             return std::pair{top / "link", top / "shared"};
         },
         writableAbove},
        {"reached by the user's relative link, its folder closed",
         [&](const fs::path& top) {
             fs::create_directories(top / "mine" / "w");
             // A relative target is resolved from the folder the link is in, not from the working
             // directory; the extra "." must not upset the walk along the path.
             fs::create_directory_symlink("mine/./w", top / "link");
             return std::pair{top / "link", fs::path()};
         },
         ""},
        {"another user's",
         [&](const fs::path& top) {
             fs::create_directory(top / "w");
             // EXPECT and not ASSERT: this lambda returns a value, and ASSERT's bare return does
             // not compile there.
             EXPECT_EQ(::chown((top / "w").c_str(), kAnotherUser, kAnotherUser), 0);
             return std::pair{top / "w", top / "w"};
         },
         another, true},
        {"reached by another user's link",
         [&](const fs::path& top) {
             fs::create_directory(top / "w");
             fs::create_directory_symlink(top / "w", top / "link");
             // lchown changes the link itself; chown would follow it and give away the folder. The
             // folder stays the user's, so the link's owner is the one reason to refuse.
             EXPECT_EQ(::lchown((top / "link").c_str(), kAnotherUser, kAnotherUser), 0);
             return std::pair{top / "link", top / "link"};
         },
         "is a link of another user's; the simulated world is reached only through links of your own", true},
        {"missing, in another user's folder",
         [&](const fs::path& top) {
             fs::create_directory(top / "theirs");
             fs::permissions(top / "theirs", fs::perms::all);
             fs::permissions(top / "theirs", sticky);
             // A sticky folder open to all is accepted as a parent when it is the user's, as an
             // earlier case shows, so here the owner alone causes the refusal.
             EXPECT_EQ(::chown((top / "theirs").c_str(), kAnotherUser, kAnotherUser), 0);
             return std::pair{top / "theirs" / "w", top / "theirs"};
         },
         another, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Handing a file to another user needs root. The case is skipped before its folder is
        // made, so there is nothing to remove, and the printed line keeps the gap from going
        // unnoticed.
        if (c.anotherUser && ::geteuid() != 0) {
            std::printf("Not checked, as only root can give a folder or link to another user here: %s.\n", c.name);
            continue;
        }
        std::string pattern = (fs::temp_directory_path() / "rs-world-owner.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const fs::path top = pattern;
        const auto [dir, named] = c.prepare(top);
        const std::map<std::string, std::string> before = worldTargetListing(top);
        if (c.refusal.empty()) {
            EXPECT_NO_THROW(sim::layoutRoot(world, dir));
            EXPECT_TRUE(fs::exists(dir / ".sim/world-root"));
        } else {
            try {
                sim::layoutRoot(world, dir);
                ADD_FAILURE() << "laid out";
            } catch (const sim::RefusedRoot& e) {
                // Two paths appear in the message: the target as the caller gave it, links
                // unresolved, and then the folder or link at fault. For the user's link into an
                // open folder these are top/link and top/shared.
                EXPECT_EQ(std::string(e.what()),
                          "refusing to lay out a world in " + dir.string() + ": " + named.string() + " " + c.refusal);
            }
            EXPECT_EQ(worldTargetListing(top), before) << "nothing changed";
        }
        fs::remove_all(top);
    }
}

// Whatever the caller's umask (Debian's 002 among them) and the modes of what is copied in, nothing the layout
// makes is writable by the user's group or others: a member of the group could otherwise swap the stand-ins.
TEST(World, NothingTheLayoutMakesIsWritableByGroupOrOthers) {
    std::string pattern = (fs::temp_directory_path() / "rs-world-modes.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path top = pattern;
    // A checkout and a build made with umask 000: folders 0777, files 0666 (a program 0777).
    for (const char* folder : {"source/resources/lcid/1033", "build/resources/pictures", "build/programs"})
        fs::create_directories(top / folder);
    std::ofstream(top / "source/resources/lcid/1033/Eula.zinq") << "<TeskWizard/>";
    std::ofstream(top / "build/resources/pictures/button.png") << "png";
    std::ofstream(top / "build/programs/stand-in") << "#!/bin/sh\n";
    // Sets the modes outright, as the test's own umask would have taken bits away from what was
    // created above.
    for (const auto& entry : fs::recursive_directory_iterator(top))
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all
                                                           : fs::perms::owner_read | fs::perms::owner_write |
                                                                 fs::perms::group_read | fs::perms::group_write |
                                                                 fs::perms::others_read | fs::perms::others_write);
    // Has to follow the loop, which gives every plain file 0666 and would take the program's
    // execute bits away again.
    fs::permissions(top / "build/programs/stand-in", fs::perms::all);

    mac::Value world = testsupport::TempRoot::smallWorld();
    // Works on a copy of the small world's first bundle, which is put back below as the only one.
    mac::Value bundle = world["Bundles"].at(0);
    bundle.set("Resources", "resources");
    bundle.set("BuiltResources", mac::Value::dictionary({{"pictures", "resources/pictures"}}));
    bundle.set("Executables", mac::Value::dictionary({{"Setup", "programs/stand-in"}}));
    bundle.set(
        "LaunchServices",
        mac::Value::dictionary({{"com.tarvolk.helper", mac::Value::dictionary({{"Program", "programs/stand-in"}})}}));
    world.mutableDictionary()["Bundles"] = mac::Value::array({bundle});
    world.mutableDictionary()["Tools"] = mac::Value::dictionary({{"/usr/libexec/smjobbless", "programs/stand-in"}});
    sim::LayoutOptions options;
    options.sourceFolder = top / "source";
    options.programFolder = top / "build";
    const fs::path root = top / "root";
    fs::create_directory(root);
    // Mode 0750, set outright: under a umask of 002 the new folder would be group-writable, and
    // the layout would refuse it before anything could be checked.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    // With 002 the system leaves the group's write bit on new files, so the layout must remove it
    // by its own doing. umask answers with the previous mask, kept here to be restored.
    const mode_t saved = ::umask(002);
    // EXPECT_NO_THROW also makes sure the next line is reached; an exception leaving the test here
    // would leave the whole test program with the changed umask.
    EXPECT_NO_THROW(sim::layoutRoot(world, root, options));
    // One call does both jobs: it restores the test's mask and returns the one that was in force,
    // which must still be 002 after the layout.
    EXPECT_EQ(::umask(saved), 002u) << "the caller's umask is given back";

    std::size_t files = 0, folders = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // A link's own mode bits do not govern access, and on Linux they read 0777, which would
        // fail the check for no reason.
        if (entry.is_symlink())
            continue;
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        // 022 is the write bit of the group and of others: 0755 & 022 is 0, while 0775 & 022 is
        // 020 and fails. The message prints the mode in octal.
        EXPECT_EQ(st.st_mode & 022, 0u) << entry.path() << " " << std::oct << (st.st_mode & 07777);
        (entry.is_directory() ? folders : files) += 1;
    }
    // Lower bounds, so that a walk over a nearly empty root cannot pass for a check of all the
    // modes. They are not exact counts, which leaves room for the small world to change.
    EXPECT_GT(folders, 10u);
    EXPECT_GT(files, 5u);
    // What was copied keeps its reading and running.
    const fs::path contents = root / "Volumes/Tarvolk/Setup.app/Contents";
    // The copy went from 0666 to 0644: the two write bits are gone, everyone's reading remains.
    EXPECT_EQ(fs::status(contents / "Resources/lcid/1033/Eula.zinq").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(fs::is_regular_file(contents / "Resources/pictures/button.png"));
    // The program went from 0777 to 0755, so it can still be run by everyone.
    EXPECT_EQ(fs::status(contents / "MacOS/Setup").permissions(), fs::perms::owner_all | fs::perms::group_read |
                                                                      fs::perms::group_exec | fs::perms::others_read |
                                                                      fs::perms::others_exec);
    fs::remove_all(top);
}

// ./run holds its lock in the state folder (a file only the user can open) while the world is laid out: a folder
// that holds it alone is laid out as an empty one, and a fresh layout keeps it (the same file), a link there goes.
TEST(World, AFreshLayoutKeepsTheRunsLock) {
    const mac::Value world = testsupport::TempRoot::smallWorld();
    std::string pattern = (fs::temp_directory_path() / "rs-world-lock.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = fs::path(pattern) / "root";
    fs::create_directories(dir / ".sim");
    // Puts the lock there before any layout, as the only thing in the folder; without the
    // allowance for it, this would be refused like any .sim folder that lacks the marker.
    std::ofstream(dir / ".sim/run.lock").close();
    struct stat lock {};
    ASSERT_EQ(::stat((dir / ".sim/run.lock").c_str(), &lock), 0);
    // Round one lays out over a folder holding just the lock, round two over the finished world of
    // round one, where the old contents are cleared away around it.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_NO_THROW(sim::layoutRoot(world, dir));
        struct stat after {};
        ASSERT_EQ(::lstat((dir / ".sim/run.lock").c_str(), &after), 0);
        // The same inode means the same file: a lock held through an open descriptor would not
        // apply to a new file created under the old name.
        EXPECT_EQ(after.st_ino, lock.st_ino);
        EXPECT_TRUE(fs::exists(dir / ".sim/world-root"));
    }
    // Anything else of that name is no lock of a run's.
    fs::remove(dir / ".sim/run.lock");
    // The link's target does not exist, so a layout that opened the lock through the link would
    // create "elsewhere", which the last check would notice.
    fs::create_symlink(fs::path(pattern) / "elsewhere", dir / ".sim/run.lock");
    EXPECT_NO_THROW(sim::layoutRoot(world, dir));
    // symlink_status looks at the link itself. A plain exists() follows it and would say no for
    // this dangling link even if it were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / ".sim/run.lock")));
    EXPECT_FALSE(fs::exists(fs::path(pattern) / "elsewhere"));
    fs::remove_all(pattern);
}

// The demo world's Setup bundle carries the management tool the success page starts (the install copies the
// bundle's executables), and its applications really start: the stand-in journals that it ran, from its bundle.
TEST(World, TheDemoWorldsManagementToolReallyStarts) {
    testsupport::TempRoot root(sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"));
    // The rest depends on applications being started for real in this world, so there is no point
    // in waiting for a journal entry otherwise.
    ASSERT_TRUE(mac::Workspace::startsApplications());
    const std::string tool = "/Volumes/Tarvolk/Setup.app/Contents/MacOS/Lantrove";
    ASSERT_TRUE(mac::Workspace::launchApplication(tool));
    std::vector<mac::Value> started;
    EXPECT_TRUE(testsupport::waitUntil("the management tool's stand-in to start", [&] {
        started = mac::Journal::entries("LantroveStarted");
        return !started.empty();
    }));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["Bundle"].asString(), "/Volumes/Tarvolk/Setup.app");
}

// The demo world's Mac opens a web address in the stand-in browser, which says on the terminal (here this
// process's standard output, caught in a file) which address it was asked to open; the journal keeps it too.
TEST(World, TheDemoWorldsBrowserSaysWhichAddressItWasAskedToOpen) {
    testsupport::TempRoot root(sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"));
    const std::string url = "https://support.tarvolk.lan/support/Vd51?lcid=1033";
    // Inside the root, so it disappears together with the world.
    const fs::path terminal = root.path() / "terminal";
    // Text this process has buffered would otherwise be written after the switch and end up in the
    // file, where the output is compared in full.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    // Close-on-exec applies to this descriptor only. The copy dup2 makes on standard output does
    // not have the flag, so the browser inherits the file as its terminal.
    const int caught = ::open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_TRUE(saved >= 0 && caught >= 0);
    ::dup2(caught, STDOUT_FILENO);
    ::close(caught);
    // The result is kept and not asserted on the spot: a failing ASSERT would leave the test with
    // standard output still pointing at the file.
    const bool opened = mac::Workspace::openURL(url);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ASSERT_TRUE(opened);

    const auto entries = mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["URL"].asString(), url);
    EXPECT_EQ(entries[0]["Application"].asString(), "/Applications/Web Browser.app");
    const auto pid = static_cast<pid_t>(entries[0]["ProcessIdentifier"].asInteger(0));
    // The entry's number falls back to 0 when it is missing, and waitpid(0) would wait for any
    // child of the process group, so this has to be ruled out first.
    ASSERT_GT(pid, 0);
    int status = -1;
    // Waits for the browser to end before its output is read; this works only because it is a
    // child of this very process.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(terminal);
    std::stringstream said;
    said << in.rdbuf();
    EXPECT_EQ(said.str(), "Web Browser (the demo's stand-in) was asked to open " + url + "\n");
}

TEST(World, BundleExecutablesRunTheNamedProgram) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value bundle = world["Bundles"].at(0);
    // The program is only looked for in the wrapper's text and is not run by this test.
    bundle.set("Executables", mac::Value::dictionary({{"Tool", "true-program"}}));
    world.mutableDictionary()["Bundles"] = mac::Value::array({bundle});
    testsupport::TempRoot root(world);
    auto wrapper = root.readFile("/Volumes/Tarvolk/Setup.app/Contents/MacOS/Tool");
    // Looks for the end of the quoted program path followed by the quoted "$@", which passes each
    // argument on unchanged, also one that contains spaces.
    EXPECT_NE(wrapper.find("true-program\" \"$@\""), std::string::npos);
}

} // namespace

namespace {

TEST(World, InstallsHelpersAndToolsFromTheBuildFolder) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value bundle = world["Bundles"].at(0);
    // The key is the helper's label and becomes its file name in the bundle; Program is a path
    // below programFolder, and Version ends up in the embedded property list.
    bundle.set("LaunchServices",
               mac::Value::dictionary({{"com.example.helper",
                                        mac::Value::dictionary({{"Program", "sim/helper/x"}, {"Version", "2.1"}})}}));
    world.mutableDictionary()["Bundles"] = mac::Value::array({bundle});
    // Maps a path on the Mac to a program in the build folder; the tool must then appear at
    // usr/libexec/smjobbless below the root.
    world.set("Tools", mac::Value::dictionary({{"/usr/libexec/smjobbless", "sim/jobbless/y"}}));
    // A folder of its own, so that test runs side by side do not lay out one folder at once.
    std::string pattern = (fs::temp_directory_path() / "rs-world-tools.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    sim::LayoutOptions options;
    options.programFolder = "/build";
    sim::layoutRoot(world, dir, options);
    const fs::path helper = dir / "Volumes/Tarvolk/Setup.app/Contents/Library/LaunchServices/com.example.helper";
    EXPECT_TRUE(fs::exists(helper));
    // What a real helper has embedded in its binary lies beside it here, in a file named after the
    // helper with .embedded.plist added.
    auto embedded = mac::readPlistFile(helper.string() + ".embedded.plist");
    ASSERT_TRUE(embedded);
    EXPECT_EQ((*embedded)["Info"]["CFBundleVersion"].string(), "2.1");
    // The service name is made from the label by adding ".mach": com.example.helper gives
    // com.example.helper.mach.
    EXPECT_TRUE((*embedded)["Launchd"]["MachServices"]["com.example.helper.mach"].asBool());
    EXPECT_TRUE(fs::exists(dir / "usr/libexec/smjobbless"));
    EXPECT_FALSE(fs::exists(dir / ".sim/state/Tools.plist")) << "Tools describe the layout, not world state";
    fs::remove_all(dir);
}

} // namespace

#include "mac/Journal.h"
#include "mac/ResourceFork.h"
#include "mac/ServiceManagement.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "mac/sysconfig/SCPreferences.h"
#include "mac/url/LoopbackStall.h"
#include "world/Files.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Every folder the state folder holds, and the folder itself, with its permission bits.
std::vector<std::pair<std::string, unsigned>> stateFolderModes(const fs::path& state) {
    // Adds the state folder first, since the iterator below yields what is in a folder but not the
    // folder itself.
    std::vector<std::pair<std::string, unsigned>> modes;
    auto add = [&](const fs::path& folder) {
        struct stat st {};
        // ASSERT returns from this lambda only: a folder that cannot be read marks the test as
        // failed and is left out, and the walk goes on.
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
        // Names are relative to the root, so they begin with .sim. The mask keeps the setuid,
        // setgid and sticky bits too, so an inherited setgid bit, 02700, would not pass for 0700.
        modes.emplace_back(folder.lexically_relative(state.parent_path()).string(), st.st_mode & 07777);
    };
    add(state);
    for (fs::recursive_directory_iterator it(state), end; it != end; ++it)
        if (it->is_directory() && !it->is_symlink())
            add(it->path());
    return modes;
}

TEST(World, EveryFolderOfTheStateFolderIsTheSimulationsAlone) {
    testsupport::TempRoot root(sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"));
    // What makes folders there while a world runs.
    struct Writer {
        const char* name;
        std::function<void()> write;
    } writers[] = {
        {"journal", [] { mac::Journal::record("Probe"); }},
        {"stall marker", [] { mac::LoopbackStall::begin("127.0.0.1:4242"); }},
        {"world file", [] { sim::files::put("probe/deep/file.bin", "bytes"); }},
        {"resource fork", [] { mac::createResourceFile("/private/tmp", "Forked", mac::FinderInfo{}); }},
        {"authorization grant",
         [] {
             // The outcome is not looked at here; if no grant were stored, the check for the
             // authorization folder below would fail.
             std::shared_ptr<mac::Authorization> auth;
             mac::Authorization::create({mac::kSMRightBlessPrivilegedHelper},
                                        mac::kAuthorizationFlagInteractionAllowed | mac::kAuthorizationFlagExtendRights,
                                        &auth);
         }},
        {"preferences lock",
         [] {
             auto prefs = mac::sysconfig::Preferences::create("probe");
             ASSERT_TRUE(prefs);
             // Taken and given back at once: what matters is the folder made for the lock, which
             // must still be there after unlock.
             prefs->lock(true);
             prefs->unlock();
         }},
        {"network mirror", [] { mac::sysconfig::commitPreferences(mac::sysconfig::currentPreferences()); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        w.write();
    }
    const auto modes = stateFolderModes(root.path() / ".sim");
    // Guards against an empty proof: if a writer stopped making its folder, the mode check would
    // have nothing of it to look at and would pass. Matching part of the path lets the folders lie
    // at any depth.
    for (const auto& folder : {"sysconfig", "stalls", "files/probe/deep", "ResourceForks", "authorization"})
        EXPECT_TRUE(std::any_of(modes.begin(), modes.end(),
                                [&](const auto& m) { return m.first.find(folder) != std::string::npos; }))
            << folder << " was not made: the probe no longer reaches it";
    for (const auto& [folder, mode] : modes) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(mode, 0700u);
    }
}

} // namespace

namespace {

// A build folder of its own with a picture and a language file, laid out into a bundle that names them.
struct BuiltResourcesWorld {
    BuiltResourcesWorld() {
        std::string pattern = (fs::temp_directory_path() / "rs-world-built.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            dir = pattern;
        fs::create_directories(dir / "build/resources/pictures");
        fs::create_directories(dir / "build/resources/lcid/1031");
        std::ofstream(dir / "build/resources/pictures/button.png") << "png";
        std::ofstream(dir / "build/resources/lcid/1031/Eula.zinq") << "<TeskWizard/>";
    }
    // Takes away the build folder and the root together, as both lie below dir, also when a check
    // has ended the test early.
    ~BuiltResourcesWorld() { fs::remove_all(dir); }
    // May be called more than once on the same object: the target is the same root each time, and
    // a layout over an earlier world is allowed.
    void layOut(const mac::Value& builtResources) {
        mac::Value world = testsupport::TempRoot::smallWorld();
        mac::Value bundle = world["Bundles"].at(0);
        bundle.set("BuiltResources", builtResources);
        world.mutableDictionary()["Bundles"] = mac::Value::array({bundle});
        sim::LayoutOptions options;
        options.programFolder = dir / "build";
        sim::layoutRoot(world, dir / "root", options);
    }
    fs::path resources() const { return dir / "root/Volumes/Tarvolk/Setup.app/Contents/Resources"; }
    fs::path dir;
};

TEST(World, BuiltResourcesGoIntoTheBundlesResourcesAndNoFolderOutsideIsNamed) {
    BuiltResourcesWorld built;
    // The key is the place below the bundle's Resources, the value a folder below programFolder.
    // With "." the contents go straight in, so pictures/button.png becomes Resources/button.png;
    // "lcid" keeps a folder of that name around them.
    built.layOut(mac::Value::dictionary(
        {{".", "resources/pictures"}, {"lcid", "resources/lcid"}, {"extra", "resources/not-built"}}));
    EXPECT_TRUE(fs::is_regular_file(built.resources() / "button.png"));
    EXPECT_TRUE(fs::is_regular_file(built.resources() / "lcid/1031/Eula.zinq"));
    EXPECT_FALSE(fs::exists(built.resources() / "extra")) << "a folder the build did not make adds nothing";

    // Four ways out, one per pair: a destination that climbs, a source that climbs, an absolute
    // destination and an absolute source. The other half of each pair stays inside its folder, so
    // the refusal can only be due to the one under test.
    for (const auto& [into, from] : std::vector<std::pair<std::string, std::string>>{
             {"../../outside", "resources/pictures"}, {".", "../../etc"}, {"/abs", "resources"}, {".", "/etc"}}) {
        SCOPED_TRACE(into + " <- " + from);
        // The root already holds the world of the first layout, which may be laid out over, so the
        // exception comes from the names and not from the target.
        EXPECT_THROW(built.layOut(mac::Value::dictionary({{into, mac::Value(from)}})), std::runtime_error);
    }
}

} // namespace
