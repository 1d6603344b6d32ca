// The viewer's scratch root: it holds copies of the page and of the files the page and its includes name, no
// other file beside them and nothing past the load's budget of bytes; the folder of a viewer that died without
// ending (kill -9) is removed by the next one to start, whatever its lock has become (never following a link), and a
// living viewer's is left alone.

#include "markupview/MarkupScratchRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "guirobot/XvfbDisplay.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed at its end.
class OwnTempFolder {
public:
    explicit OwnTempFolder(const char* what) {
        std::string pattern = (fs::temp_directory_path() / (std::string("rs-") + what + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~OwnTempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeText(const fs::path& file, const std::string& contents) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
}

// A file of the size that holds no data (a hole): it costs neither disk nor time to make.
void writeHole(const fs::path& file, off_t size) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// The viewers' folders in the temporary folder.
std::vector<fs::path> scratchRoots(const fs::path& temporary) {
    std::vector<fs::path> roots;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(temporary, ec))
        if (entry.path().filename().string().starts_with(MarkupScratchRoot::kFolderPrefix))
            roots.push_back(entry.path());
    return roots;
}

const std::string kNamingPage = R"(<?xml version="1.0" encoding="utf-8"?>
<VerticalPanel xmlns:d="urn:schemas:tarvolk:zinq:expressions">
  <Include ResourceId="Banner.zinq"/>
  <Image ImageId="file:wifi.png?FlipVertical=true"/>
  <RtfViewer RtfFile="Licence.rtf"/>
  <WebBrowser Url="file:///page/Welcome%20Page.html"/>
  <Image ImageId="~'file:' + 'bound.png'"/>
  <Image ImageId="file:../outside.png"/>
  <Image ImageId="file:linked.png"/>
  <Image ImageId="file:missing.png"/>
  <Text Text="A page"><d:Property Name="ImageId" StringValue="file:property.png"/></Text>
</VerticalPanel>
)";

TEST(MarkupScratchRoot, HoldsThePageAndTheFilesItAndItsIncludesNameAndNoOther) {
    OwnTempFolder temporary("scratch");
    OwnTempFolder pages("pages");
    const fs::path folder = pages.path() / "folder";
    writeText(folder / "Page.zinq", kNamingPage);
    writeText(folder / "Banner.zinq",
              R"(<Panel><Image ImageId="file:banner.png"/><Include ResourceId="Deep.zinq"/></Panel>)");
    writeText(folder / "Deep.zinq",
              R"(<Panel><Include ResourceId="Page.zinq"/><Image ImageId="file:deep.png"/></Panel>)");
    for (const char* named : {"wifi.png", "Licence.rtf", "Welcome Page.html", "banner.png", "deep.png", "property.png"})
        writeText(folder / named, named);
    // Beside them, never named: a large file, a private one, a folder, and files only a binding or a path that
    // leaves the folder would reach.
    writeHole(folder / "unnamed.bin", off_t{8} << 20);
    writeText(folder / "private.txt", "not named");
    writeText(folder / "sub" / "wifi.png", "in a subfolder");
    writeText(folder / "bound.png", "reached only by a binding");
    writeText(pages.path() / "outside.png", "outside the folder");
    // A link the page names: the file it leads to is not the page folder's own.
    writeText(pages.path() / "target.png", "behind a link");
    fs::create_symlink(pages.path() / "target.png", folder / "linked.png");

    std::string error;
    auto root = MarkupScratchRoot::make(folder / "Page.zinq", error, temporary.path());
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->location(), "/page/Page.zinq");
    const fs::path copied = root->folder() / "page";
    EXPECT_EQ(namesIn(copied),
              (std::set<std::string>{"Page.zinq", "Banner.zinq", "Deep.zinq", "wifi.png", "Licence.rtf",
                                     "Welcome Page.html", "banner.png", "deep.png", "property.png"}));
    std::ifstream in(copied / "deep.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "deep.png");
    // Only the viewer's user reaches its copies.
    EXPECT_EQ(fs::status(root->folder()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(copied).permissions(), fs::perms::owner_all);

    const fs::path made = root->folder();
    root.reset();
    EXPECT_FALSE(fs::exists(made));
}

// What the viewer copies is bounded as a load is: a page whose named files pass the budget is refused at once,
// naming the file and the bound, and leaves no folder behind.
TEST(MarkupScratchRoot, APageWhoseNamedFilesPassTheBudgetIsRefused) {
    OwnTempFolder temporary("scratch");
    OwnTempFolder pages("pages");
    const off_t budget = static_cast<off_t>(MarkupScratchRoot::kMaximumCopiedBytes);
    const struct {
        const char* name;
        std::vector<std::pair<const char*, off_t>> files; // named by the page, with their sizes
        bool shown;
    } cases[] = {
        {"one file past the budget", {{"huge.png", off_t{2} << 30}}, false},
        {"an include past the budget", {{"Huge.zinq", budget}}, false},
        {"two files that pass it together", {{"a.png", budget / 2}, {"b.png", budget / 2}}, false},
        {"files within it", {{"a.png", budget / 4}, {"b.png", budget / 4}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = pages.path() / c.name;
        fs::create_directories(folder);
        std::string page = "<VerticalPanel>";
        for (const auto& [name, size] : c.files) {
            writeHole(folder / name, size);
            page += std::string(name).ends_with(".zinq") ? std::string("<Include ResourceId=\"") + name + "\"/>"
                                                         : std::string("<Image ImageId=\"file:") + name + "\"/>";
        }
        writeText(folder / "Page.zinq", page + "</VerticalPanel>");
        std::string error;
        auto root = MarkupScratchRoot::make(folder / "Page.zinq", error, temporary.path());
        EXPECT_EQ(root != nullptr, c.shown) << error;
        if (!c.shown) {
            EXPECT_NE(error.find("more than 1048576 bytes"), std::string::npos) << error;
            EXPECT_NE(error.find((folder / c.files.back().first).string()), std::string::npos) << error;
        }
        root.reset();
        EXPECT_TRUE(scratchRoots(temporary.path()).empty());
    }
}

// A viewer's folder whose lock nobody holds belongs to a viewer that died: the next one removes it. A living
// viewer's folder, one being made (no lock yet) and other folders stay.
TEST(MarkupScratchRoot, TheNextViewerRemovesTheFoldersOfDeadOnes) {
    OwnTempFolder temporary("scratch");
    OwnTempFolder pages("pages");
    writeText(pages.path() / "Page.zinq", "<VerticalPanel/>");
    std::string error;
    auto living = MarkupScratchRoot::make(pages.path() / "Page.zinq", error, temporary.path());
    ASSERT_TRUE(living) << error;

    const fs::path dead = temporary.path() / (std::string(MarkupScratchRoot::kFolderPrefix) + "dead01");
    writeText(dead / MarkupScratchRoot::kLockName, "");
    writeText(dead / "page" / "Page.zinq", "<VerticalPanel/>");
    const fs::path making = temporary.path() / (std::string(MarkupScratchRoot::kFolderPrefix) + "new001");
    writeText(making / "page" / "Page.zinq", "<VerticalPanel/>");
    const fs::path other = temporary.path() / "other-program";
    writeText(other / MarkupScratchRoot::kLockName, "");

    auto next = MarkupScratchRoot::make(pages.path() / "Page.zinq", error, temporary.path());
    ASSERT_TRUE(next) << error;
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(living->folder() / "page" / "Page.zinq"));
    EXPECT_TRUE(fs::exists(making));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(scratchRoots(temporary.path()).size(), 3u);
    next.reset();
    living.reset();
    EXPECT_EQ(scratchRoots(temporary.path()), std::vector<fs::path>{making});
}

// A dead viewer's folder whose lock is not a plain file (a link to a file or a folder outside, a link that leads
// nowhere, a folder) is no living viewer's: the next viewer removes it, the link itself and never what it leads
// to.
TEST(MarkupScratchRoot, ADeadViewersFolderWhoseLockIsNoPlainFileIsRemovedWithoutFollowingIt) {
    OwnTempFolder temporary("scratch");
    OwnTempFolder pages("pages");
    OwnTempFolder outside("outside");
    writeText(pages.path() / "Page.zinq", "<VerticalPanel/>");
    const fs::path outsideFile = outside.path() / "keep.txt";
    const fs::path outsideFolder = outside.path() / "folder";
    writeText(outsideFile, "not the viewer's");
    writeText(outsideFolder / "inside.txt", "not the viewer's either");
    const struct {
        const char* name;
        std::function<void(const fs::path& lock)> make;
    } cases[] = {
        {"a link to a file outside", [&](const fs::path& lock) { fs::create_symlink(outsideFile, lock); }},
        {"a link to a folder outside",
         [&](const fs::path& lock) { fs::create_directory_symlink(outsideFolder, lock); }},
        {"a link that leads nowhere", [&](const fs::path& lock) { fs::create_symlink(outside.path() / "none", lock); }},
        {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dead = temporary.path() / (std::string(MarkupScratchRoot::kFolderPrefix) + "dead02");
        writeText(dead / "page" / "Page.zinq", "<VerticalPanel/>");
        c.make(dead / MarkupScratchRoot::kLockName);

        std::string error;
        auto next = MarkupScratchRoot::make(pages.path() / "Page.zinq", error, temporary.path());
        ASSERT_TRUE(next) << error;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dead)));
        EXPECT_EQ(scratchRoots(temporary.path()), std::vector<fs::path>{next->folder()});
        std::ifstream kept(outsideFile);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not the viewer's");
        EXPECT_EQ(namesIn(outsideFolder), std::set<std::string>{"inside.txt"});
        next.reset();
        std::error_code ec;
        fs::remove_all(dead, ec);
    }
}

// The viewer program killed with SIGKILL leaves its folder; the next viewer to start removes it.
TEST(MarkupScratchRoot, AKilledViewersFolderIsRemovedWhenTheNextStarts) {
    if (!macgtk::test::XvfbDisplay::ensure())
        GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
    OwnTempFolder temporary("scratch");
    OwnTempFolder pages("pages");
    writeText(pages.path() / "Page.zinq", "<VerticalPanel><ColoredBlock/></VerticalPanel>");
    writeHole(pages.path() / "unnamed.bin", off_t{8} << 20);

    std::vector<std::string> environment{"TMPDIR=" + temporary.path().string()};
    for (char** entry = environ; *entry; ++entry)
        if (!std::string(*entry).starts_with("TMPDIR="))
            environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = RS_MARKUP_VIEWER;
    std::string page = (pages.path() / "Page.zinq").string();
    char* argv[] = {program.data(), page.data(), nullptr};
    pid_t viewer = -1;
    ASSERT_EQ(::posix_spawn(&viewer, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // Its folder stands once its lock is held and the page is copied.
    fs::path folder;
    const bool started = macgtk::test::iterateUntil([&] {
        for (const fs::path& root : scratchRoots(temporary.path()))
            if (fs::exists(root / MarkupScratchRoot::kLockName) && fs::exists(root / "page" / "Page.zinq"))
                folder = root;
        return !folder.empty();
    });
    ::kill(viewer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(viewer, &status, 0), viewer);
    ASSERT_TRUE(started) << "the viewer never made its folder";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(namesIn(folder / "page"), std::set<std::string>{"Page.zinq"}) << "only what the page names";
    ASSERT_TRUE(fs::exists(folder)) << "a killed viewer cannot remove its folder";

    std::string error;
    auto next = MarkupScratchRoot::make(pages.path() / "Page.zinq", error, temporary.path());
    ASSERT_TRUE(next) << error;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(scratchRoots(temporary.path()), std::vector<fs::path>{next->folder()});
}

} // namespace
