// File commands: the Mac helper does these as root; ours does them inside the root, every item
// reached beneath a descriptor of it (HelperTree.h), so no link or swapped folder leads outside.

#include "HelperCommands.h"
#include "HelperFileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace helper {

using mac::FileDescriptor;
using mac::Value;

namespace {

// Carries out the client's file commands: writing, copying, removing, creating folders, changing
// modes and taking off the quarantine attribute. A command first turns the client's argument into
// a path and then opens a HelperTree of its own, so a malformed path or mode is refused before the
// tree is touched. Commands that replace or remove a name work on a place, that is, a folder
// descriptor plus a name, and ask mayChange before they alter it. writeData and
// writePlistDictionary meet in writeBytes, while changeFileModes shares changeModes with the chmod
// tool.
constexpr const char* kQuarantineAttribute = "user.com.apple.quarantine";

// The link itself is looked at, so a dangling link counts as existing. A failed fstatat counts as
// absent whatever its errno was.
bool itemExists(const mac::ConfinedTree::Place& where) {
    struct stat st {};
    return ::fstatat(where.folder.get(), where.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Value writeBytes(const std::string& bytes, const Value& pathArg, const Value& ensureArg, const Value& modeArg) {
    std::string why;
    auto target = clientPath(pathArg, &why);
    if (!target)
        return failure(why);
    ModeArgument mode = parseModeDigits(modeArg);
    if (!mode.valid)
        return failure("bad mode");
    HelperTree tree;
    auto where = tree.place(*target, ensureArg.asBool(), &why);
    // The choice of message reads the errno that place left behind, so no other call may come
    // between the two.
    if (!where)
        return failure(errno == ENOENT ? "the destination's folder does not exist" : why);
    if (!tree.mayChange(where->folder.get(), where->name, target->mac, &why))
        return failure(why);
    struct stat old {};
    // A link is not followed here: one that points to a folder passes the folder test below, and
    // the rename then replaces the link, not what it points to.
    const bool exists = ::fstatat(where->folder.get(), where->name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return failure("the destination is a folder");
    // A mode the client gave wins. Without one, an old regular file keeps its permissions: 0100755
    // & 0777 gives 0755, which also drops the type and set-id bits. A new file, or one that
    // replaces a link, gets 0644.
    const mode_t finalMode = mode.mode ? *mode.mode : (exists && S_ISREG(old.st_mode) ? (old.st_mode & 0777) : 0644);
    // A new file beside the old one, renamed over it once it is whole: a failure leaves the old one.
    if (!mac::replaceFileAt(where->folder.get(), where->name, bytes, finalMode, &why))
        return failure(why);
    return success();
}

// The callers hold O_PATH descriptors, which fremovexattr refuses with EBADF, so the attribute is
// removed through the path descriptorPath gives. An item without the attribute (ENODATA) or a file
// system without such attributes (ENOTSUP) counts as done.
bool stripQuarantine(int fd) {
    const std::string path = mac::descriptorPath(fd);
    return ::removexattr(path.c_str(), kQuarantineAttribute) == 0 || errno == ENODATA || errno == ENOTSUP;
}

} // namespace

// Changes the item itself and, if asked and it is a folder, everything visitTree finds in it. The
// result is true only if no change failed. Only the open is given why, so after a failed chmod it
// can be empty and callers bring their own text.
bool changeModes(const HelperTree& tree, const ClientPath& target, mode_t mode, bool recursive, std::string* why) {
    FileDescriptor item = tree.open(target, O_PATH, why);
    if (!item)
        return false;
    bool ok = changeMode(item.get(), mode);
    struct stat st {};
    if (!recursive || ::fstat(item.get(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ok;
    // The walk stands left of the &&, so it runs even when changing the top item failed; that
    // failure still decides the result.
    ok = visitTree(item.get(), ".",
                   [&](int folderFd, const std::string& name, const struct stat& entry) {
                       // The name "." is the top item, already changed above. Links are passed
                       // over because a mode change would land on their target.
                       if (S_ISLNK(entry.st_mode) || name == ".")
                           return true;
                       // The entry may have been swapped since visitTree looked at it, so it is
                       // opened and examined again. O_PATH with O_NOFOLLOW opens a link rather
                       // than failing on it, hence the second link test below.
                       FileDescriptor child(::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
                       struct stat again {};
                       if (!child || ::fstat(child.get(), &again) != 0)
                           return false;
                       return S_ISLNK(again.st_mode) || changeMode(child.get(), mode);
                   }) &&
         ok;
    return ok;
}

// A folder goes with all its contents without a flag asking for it, and a missing item is a
// failure, unlike rm -f in runRemoveTool.
Value removePath(const Arguments& a) {
    std::string why;
    auto target = clientPath(a.size() > 0 ? a[0] : Value(), &why);
    if (!target)
        return failure(why);
    HelperTree tree;
    auto where = tree.place(*target, false, &why);
    if (!where)
        return failure(errno == ENOENT ? "no such file or folder" : why);
    if (!itemExists(*where))
        return failure("no such file or folder");
    if (!tree.mayChange(where->folder.get(), where->name, target->mac, &why))
        return failure(why);
    if (!mac::removeTreeAt(where->folder.get(), where->name))
        return failure(std::string("cannot remove: ") + std::strerror(errno));
    return success();
}

// Takes source, destination, the flag for the destination's folder and the mode, in that order. An
// existing destination is replaced as a whole, never merged with the source.
Value copyPath(const Arguments& a) {
    if (a.size() < 4)
        return failure("missing arguments");
    std::string why;
    auto source = clientPath(a[0], &why);
    if (!source)
        return failure(why);
    auto target = clientPath(a[1], &why);
    if (!target)
        return failure(why);
    ModeArgument mode = parseModeDigits(a[3]);
    if (!mode.valid)
        return failure("bad mode");
    HelperTree tree;
    auto from = tree.place(*source, false, &why);
    if (!from)
        return failure(errno == ENOENT ? "the source does not exist" : why);
    struct stat st {};
    // The source is confirmed before the destination is placed, so a request with no source ends
    // here.
    if (::fstatat(from->folder.get(), from->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failure("the source does not exist");
    auto to = tree.place(*target, a[2].asBool(), &why);
    if (!to)
        return failure(errno == ENOENT ? "the destination's folder does not exist" : why);
    // Folders are compared by identity, not by path text, so two spellings of one folder still
    // match.
    auto toFolder = mac::identityOf(to->folder.get());
    auto fromFolder = mac::identityOf(from->folder.get());
    const bool sameItem = toFolder && fromFolder && *toFolder == *fromFolder && to->name == from->name;
    // The destination is removed before the copy, so copying an item onto itself would delete the
    // source. Copying folder /A to /A/B/C is refused too: its destination folder B lies within A,
    // and the copy would have to contain itself.
    if (sameItem || (S_ISDIR(st.st_mode) && tree.tree().isWithin(to->folder.get(), {st.st_dev, st.st_ino})))
        return failure("the destination lies inside the source");
    // Only a regular file can count as a signed tool; for a folder or a link signedToolFor is not
    // even asked. mayChange takes the answer into account.
    const bool signedTool =
        S_ISREG(st.st_mode) && signedToolFor(from->folder.get(), from->name, to->folder.get(), to->name);
    if (!tree.mayChange(to->folder.get(), to->name, target->mac, &why, signedTool))
        return failure(why);
    // The checks on the request all stand above this line, because the old destination is gone
    // once it has run.
    if (itemExists(*to) && !mac::removeTreeAt(to->folder.get(), to->name))
        return failure(std::string("cannot replace the destination: ") + std::strerror(errno));
    // Both items carry raw descriptors that from and to own, so those two must outlive copyItem.
    const ItemAt fromItem{from->folder.get(), from->name, source->parts};
    const ItemAt toItem{to->folder.get(), to->name, target->parts};
    // The copied item takes the mode given as its final one, once it is whole; no mode (0) keeps the one the
    // copy brings along.
    CopyOptions options;
    options.finalMode = mode.mode;
    if (!copyItem(tree, fromItem, toItem, options, &why)) {
        // Half a copy helps nobody; an item someone else put there meanwhile is theirs to remove.
        struct stat made {};
        if (::fstatat(to->folder.get(), to->name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0 &&
            made.st_uid == ::geteuid())
            mac::removeTreeAt(to->folder.get(), to->name);
        return failure(why);
    }
    return success();
}

Value ensurePath(const Arguments& a) {
    std::string why;
    auto target = clientPath(a.size() > 0 ? a[0] : Value(), &why, true);
    if (!target)
        return failure(why);
    HelperTree tree;
    return tree.makeFolders(*target, &why) ? success() : failure("cannot create the folder: " + why);
}

Value changeFileModes(const Arguments& a) {
    if (a.size() < 3)
        return failure("missing arguments");
    std::string why;
    auto target = clientPath(a[0], &why);
    if (!target)
        return failure(why);
    ModeArgument parsed = parseModeDigits(a[1]);
    if (!parsed.valid)
        return failure("bad mode");
    HelperTree tree;
    // An empty parsed mode is passed on as 0 here, whereas writeBytes and copyPath read it as no
    // mode given.
    if (!changeModes(tree, *target, parsed.mode.value_or(0), a[2].asBool(), &why))
        return failure(why.empty() ? "cannot change the modes" : why);
    return success();
}

Value dequarantineFolder(const Arguments& a) {
    std::string why;
    auto target = clientPath(a.size() > 0 ? a[0] : Value(), &why);
    if (!target)
        return failure(why);
    HelperTree tree;
    FileDescriptor item = tree.open(*target, O_PATH, &why);
    if (!item)
        return failure(errno == ENOENT ? "no such file or folder" : why);
    bool ok = stripQuarantine(item.get());
    struct stat st {};
    // A single file is finished after the strip above. For a folder the walk covers the rest, and
    // the first result is joined in last so that a failure there does not skip the walk.
    if (::fstat(item.get(), &st) == 0 && S_ISDIR(st.st_mode))
        ok = visitTree(item.get(), ".",
                       [&](int folderFd, const std::string& name, const struct stat& entry) {
                           if (S_ISLNK(entry.st_mode) || name == ".")
                               return true;
                           FileDescriptor child(::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
                           return child && stripQuarantine(child.get());
                       }) &&
             ok;
    return ok ? success() : failure("cannot remove the quarantine attribute");
}

Value writeData(const Arguments& a) {
    if (a.size() < 4)
        return failure("missing arguments");
    std::string bytes;
    // Data and strings are both written byte for byte, with nothing added at the end.
    if (a[0].isData())
        bytes.assign(a[0].data().begin(), a[0].data().end());
    else if (a[0].isString())
        bytes = a[0].string();
    else
        return failure("no data given");
    return writeBytes(bytes, a[1], a[2], a[3]);
}

Value writePlistDictionary(const Arguments& a) {
    if (a.size() < 4)
        return failure("missing arguments");
    if (!a[0].isDictionary())
        return failure("no dictionary given");
    // The dictionary becomes XML in memory first, then takes the same path as plain data,
    // including the mode rules and the replacement by rename.
    return writeBytes(mac::serializePlist(a[0], mac::PlistFormat::Xml), a[1], a[2], a[3]);
}

} // namespace helper
