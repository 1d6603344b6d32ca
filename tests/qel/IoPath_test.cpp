// The path rules of Qel::Io, volume roots included: "/" and the folders mounted in "/Volumes".

#include "qel/Io.h"

#include "qel/QelTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using Qel::String;
using QelTest::S;
using QelTest::Texts;
namespace Io = Qel::Io;
namespace fs = std::filesystem;

// A root with the volume "/Volumes/Backup" beside the world's "/Volumes/Tarvolk", a link to it that is
// no volume, and a plain file in "/Volumes".
class IoPath : public ::testing::Test {
protected:
    // Making "x" also makes the volume above it and gives the tests an item directly inside a
    // volume. The link leads to a real volume, so a rule that simply followed links would take
    // "/Volumes/Alias" for a volume root too.
    void SetUp() override {
        fs::create_directories(root_.host("/Volumes/Backup/x"));
        fs::create_symlink(root_.host("/Volumes/Backup"), root_.host("/Volumes/Alias"));
        root_.writeFile("/Volumes/file.txt", "x");
    }

    testsupport::TempRoot root_;
};

// One row of the table: the key of a function in the map, its input and the exact text it must
// return.
struct OneArgumentCase {
    const char* function;
    const char* path;
    const char* expected;
};

TEST_F(IoPath, SingleArgumentRules) {
    // The functions share one signature, so a single table can drive them all by name.
    const std::map<std::string, std::function<String(const String&)>> functions = {
        {"AppendPathSeparator", Io::AppendPathSeparator},
        {"RemoveTrailingSeparator", Io::RemoveTrailingSeparator},
        {"GetParentPath", Io::GetParentPath},
        {"GetFileName", Io::GetFileName},
        {"GetExtension", Io::GetExtension},
        {"RemoveExtension", Io::RemoveExtension},
        {"ExpandTilde", Io::ExpandTilde},
    };
    // A volume root has no parent, no extension and no shorter form, so it comes back as given,
    // with or without its slash. The parent of an item directly in a volume is that root with a
    // slash, "/Volumes/Backup/", while "/Volumes/Alias/x" gives "/Volumes/Alias", as the link is
    // no volume. RemoveTrailingSeparator drops one slash and GetParentPath a whole run: "/a//"
    // gives "/a/", but "/a/b//" gives "/a". GetExtension returns "profile" for "/x/.profile", yet
    // RemoveExtension leaves that path alone. ExpandTilde acts on a leading tilde and leaves an
    // unknown user's name as it is.
    const OneArgumentCase cases[] = {
        {"AppendPathSeparator", "", ""},
        {"AppendPathSeparator", "/a", "/a/"},
        {"AppendPathSeparator", "/a/", "/a/"},
        {"RemoveTrailingSeparator", "", ""},
        {"RemoveTrailingSeparator", "/", "/"},
        {"RemoveTrailingSeparator", "/Volumes/Backup/", "/Volumes/Backup/"},
        {"RemoveTrailingSeparator", "/Volumes/Alias/", "/Volumes/Alias"},
        {"RemoveTrailingSeparator", "/a/", "/a"},
        {"RemoveTrailingSeparator", "/a//", "/a/"},
        {"RemoveTrailingSeparator", "a", "a"},
        {"GetParentPath", "", ""},
        {"GetParentPath", "/", "/"},
        {"GetParentPath", "/Volumes/Backup", "/Volumes/Backup"},
        {"GetParentPath", "/Volumes/Backup/", "/Volumes/Backup/"},
        {"GetParentPath", "/usr", "/"},
        {"GetParentPath", "/a/b", "/a"},
        {"GetParentPath", "/a/b/", "/a"},
        {"GetParentPath", "/a/b//", "/a"},
        {"GetParentPath", "name", "name"},
        {"GetParentPath", "a/b", "a"},
        {"GetParentPath", "/Volumes/Backup/x", "/Volumes/Backup/"},
        {"GetParentPath", "/Volumes/Tarvolk/Setup.app", "/Volumes/Tarvolk/"},
        {"GetParentPath", "/Volumes/Alias/x", "/Volumes/Alias"},
        {"GetParentPath", "/Volumes/Missing/x", "/Volumes/Missing"},
        {"GetParentPath", "/Volumes", "/"},
        {"GetFileName", "", ""},
        {"GetFileName", "/", "/"},
        {"GetFileName", "/Volumes/Backup/", "/Volumes/Backup/"},
        {"GetFileName", "/a/b.txt", "b.txt"},
        {"GetFileName", "/a/b/", "b"},
        {"GetFileName", "name", "name"},
        {"GetExtension", "/x/archive.tar.gz", "gz"},
        {"GetExtension", "/x/.profile", "profile"},
        {"GetExtension", "/x.d/a", ""},
        {"GetExtension", "/x/a.", ""},
        {"GetExtension", "/x/a.txt/", "txt"},
        {"GetExtension", "/Volumes/Backup", ""},
        {"GetExtension", "", ""},
        {"RemoveExtension", "/x/a.txt", "/x/a"},
        {"RemoveExtension", "/x/archive.tar.gz", "/x/archive.tar"},
        {"RemoveExtension", "/x/.profile", "/x/.profile"},
        {"RemoveExtension", "/x.d/a", "/x.d/a"},
        {"RemoveExtension", "/x/a.txt/", "/x/a"},
        {"RemoveExtension", "/", "/"},
        {"RemoveExtension", "", ""},
        {"ExpandTilde", "~", "/Users/tester"},
        {"ExpandTilde", "~/", "/Users/tester"},
        {"ExpandTilde", "~/Library/Logs", "/Users/tester/Library/Logs"},
        {"ExpandTilde", "~tester/x", "/Users/tester/x"},
        {"ExpandTilde", "~root", "/var/root"},
        {"ExpandTilde", "~nobody/x", "~nobody/x"},
        {"ExpandTilde", "/a/~", "/a/~"},
        {"ExpandTilde", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + "('" + c.path + "')");
        // A misspelled function name makes at() throw, so such a row fails the test and is not
        // silently skipped.
        EXPECT_EQ(functions.at(c.function)(S(c.path)), S(c.expected));
    }
}

TEST_F(IoPath, VolumeRootsAreTheRootAndTheMountedVolumesOnly) {
    // The answer depends on the disk as well as on the text: "/Volumes/Backup" is a folder there,
    // while the link, the plain file and the missing name are refused. One trailing slash is
    // allowed and two are not. The path is not tidied first, so "/Volumes/../Volumes/Backup" is no
    // volume root although it leads to one.
    const std::pair<const char*, bool> cases[] = {
        {"/", true},
        {"/Volumes/Backup", true},
        {"/Volumes/Backup/", true},
        {"/Volumes/Tarvolk", true},
        {"/Volumes/Backup//", false},
        {"/Volumes/Backup/x", false},
        {"/Volumes", false},
        {"/Volumes/", false},
        {"/Volumes/Alias", false},
        {"/Volumes/Missing", false},
        {"/Volumes/file.txt", false},
        {"Volumes/Backup", false},
        {"//", false},
        {"", false},
        {"/Volumes/../Volumes/Backup", false},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Io::IsVolumeRoot(S(path)), expected);
    }
    // A leading slash makes a path absolute; the item need not exist, and an empty path is not
    // absolute.
    EXPECT_TRUE(Io::IsAbsolutePath(S("/x")));
    EXPECT_FALSE(Io::IsAbsolutePath(S("x")));
    EXPECT_FALSE(Io::IsAbsolutePath(String()));
}

TEST_F(IoPath, CombiningAndExtensions) {
    // Exactly one slash ends up between the two sides, whether both, one or neither brings it. An
    // empty side adds nothing, so "" with "b" stays the relative path "b" and does not become
    // "/b".
    const std::tuple<const char*, const char*, const char*> combine[] = {
        {"/a/", "/b", "/a/b"}, {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a", "/b", "/a/b"},
        {"", "b", "b"},        {"a", "", "a"},      {"/", "x", "/x"},
    };
    for (const auto& [a, b, expected] : combine) {
        SCOPED_TRACE(std::string(a) + " + " + b);
        EXPECT_EQ(Io::CombinePath(S(a), S(b)), S(expected));
    }
    // Changing an extension behaves like removing the old one and appending the new: "/x/a.txt/"
    // becomes "/x/a" and then "/x/a.log". Nothing can be removed from "/x/.profile", so there both
    // calls give "/x/.profile.log". An empty path and a volume root come back unchanged, since
    // neither has a file name to extend.
    const std::tuple<const char*, const char*, const char*, const char*> extensions[] = {
        // path, extension, AppendExtension, ChangeExtension
        {"/x/a.txt", "log", "/x/a.txt.log", "/x/a.log"},
        {"/x/a/", "txt", "/x/a.txt", "/x/a.txt"},
        {"/x/.profile", "log", "/x/.profile.log", "/x/.profile.log"},
        {"/x/a.txt/", "log", "/x/a.txt.log", "/x/a.log"},
        {"", "log", "", ""},
        {"/Volumes/Backup", "log", "/Volumes/Backup", "/Volumes/Backup"},
    };
    for (const auto& [path, extension, appended, changed] : extensions) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Io::AppendExtension(S(path), S(extension)), S(appended));
        EXPECT_EQ(Io::ChangeExtension(S(path), S(extension)), S(changed));
    }
}

TEST_F(IoPath, SplittingAndJoiningRoundTrip) {
    // The first part of an absolute path is its volume root, so "/Volumes/Backup" stays one part
    // and is not split at its inner slash. The joined text can differ from the input in its last
    // slash: "/Users/me/" loses it, while a volume root on its own gains one and becomes
    // "/Volumes/Backup/".
    struct Case {
        const char* path;
        std::vector<std::string> parts;
        const char* joined;
    } cases[] = {
        {"/Users/me/file", {"/", "Users", "me", "file"}, "/Users/me/file"},
        {"/Users/me/", {"/", "Users", "me"}, "/Users/me"},
        {"a/b", {"a", "b"}, "a/b"},
        {"/Volumes/Backup/x/y", {"/Volumes/Backup", "x", "y"}, "/Volumes/Backup/x/y"},
        {"/Volumes/Backup", {"/Volumes/Backup"}, "/Volumes/Backup/"},
        {"/", {"/"}, "/"},
        {"name", {"name"}, "name"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The joined text is built from the parts just returned, so the second check covers the
        // way there and back, while the first pins the parts themselves.
        const std::vector<String> parts = Io::SplitPath(S(c.path));
        EXPECT_EQ(Texts(parts), c.parts);
        EXPECT_EQ(Io::CombinePathParts(parts), S(c.joined));
    }
    // An empty first part stands for the root folder.
    EXPECT_EQ(Io::CombinePathParts({String(), S("Users"), S("me")}), S("/Users/me"));
}

} // namespace
