/*
 * Compares a live folder tree with a recorded one and rebuilds it, from a map of relative paths to
 * entries and copies of the regular files in a store folder. Construction fills both through
 * retake, which records the selected entries and then marks those too fresh to be told by their
 * times. Both differences and restore walk the live tree, test each recorded entry with unchanged,
 * and then look for recorded paths the walk did not meet; restore also passes what differs to
 * putBack. putBack writes a restored file's new inode and change time into the map, so the next
 * comparison does not report it again.
 */
#include "support/RootSnapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// One integer per time, so times compare with == and >=: 2 s and 5 ns give 2000000005.
std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// lstat looks at a link itself, so a link whose target is missing still counts as present.
bool lstatOf(const fs::path& path, struct stat* st) {
    return ::lstat(path.c_str(), st) == 0;
}

// The names in a folder, read whole before anything in it is changed.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, not an error.
    if (!dir)
        return names;
    while (dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            names.emplace_back(d->d_name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the walks, and so the reported paths, come in the
    // same order each time.
    std::sort(names.begin(), names.end());
    return names;
}

// The user attributes of a file or folder (links carry none).
std::map<std::string, std::string> attributesOf(const fs::path& path) {
    std::map<std::string, std::string> attributes;
    // With size 0 the call only tells the length needed. Zero (no attributes) and a negative
    // result (for one, a file system without them) both give an empty map.
    ssize_t length = ::llistxattr(path.c_str(), nullptr, 0);
    if (length <= 0)
        return attributes;
    std::string names(static_cast<std::size_t>(length), '\0');
    length = ::llistxattr(path.c_str(), names.data(), names.size());
    // The list holds names that each end in a zero byte: "user.a" and "user.bc" take 7 + 8 = 15
    // bytes, so at goes 0, 7, 15.
    for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length);) {
        std::string name(names.c_str() + at);
        at += name.size() + 1;
        // Other namespaces are left out here, so they never count as a difference and
        // setAttributes never removes them.
        if (name.rfind("user.", 0) != 0)
            continue;
        ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        std::string value(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        if (size > 0)
            size = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        // The value may have shrunk or gone since its size was asked, so it is cut to what the
        // second call read.
        value.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        attributes[name] = value;
    }
    return attributes;
}

void setAttributes(const fs::path& path, const std::map<std::string, std::string>& wanted) {
    // Attributes added since the record go first; the loop runs over a separate map, so removing
    // them does not disturb it.
    for (const auto& [name, value] : attributesOf(path))
        if (!wanted.count(name))
            ::lremovexattr(path.c_str(), name.c_str());
    for (const auto& [name, value] : wanted)
        ::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0);
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool sameContents(const fs::path& a, const fs::path& b) {
    // A file that cannot be opened counts as different, which makes the caller treat the entry as
    // changed.
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    if (!left || !right)
        return false;
    char x[8192], y[8192];
    for (;;) {
        left.read(x, sizeof x);
        right.read(y, sizeof y);
        // The counts are compared first, so memcmp looks only at bytes that both reads filled.
        if (left.gcount() != right.gcount() || std::memcmp(x, y, static_cast<std::size_t>(left.gcount())) != 0)
            return false;
        // A read that meets the end fails its stream. Two files of exactly 8192 bytes pass the
        // first round with both streams good, read 0 bytes in the second, and are equal there.
        if (!left || !right)
            return !left && !right;
    }
}

// Writes the contents into the file that is there, so a process that holds it open (a log it
// appends to) keeps writing to the file the tree shows.
bool rewriteInPlace(const fs::path& file, const std::string& contents) {
    // Truncating keeps the inode, which is what an open descriptor refers to. O_NOFOLLOW makes the
    // open fail on a link instead of writing to its target.
    int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each round goes on from done.
    while (done < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == contents.size();
}

// Removes a file or a whole folder, whatever modes a test left on it.
void removeEntry(const fs::path& path) {
    struct stat st {};
    // A link to a folder is not a folder to lstat: the link alone is unlinked and its target
    // stays. A real folder gets mode 0700 first, because its owner needs read, write and search
    // rights to list and empty it, and rmdir takes only an empty folder.
    if (lstatOf(path, &st) && S_ISDIR(st.st_mode)) {
        ::chmod(path.c_str(), 0700);
        for (const auto& name : namesIn(path))
            removeEntry(path / name);
        ::rmdir(path.c_str());
        return;
    }
    ::unlink(path.c_str());
}

// An empty function selects nothing, which is how restore works without an argument. Only the path
// itself is asked about, not the folders above it.
bool under(const fs::path& relative, const std::function<bool(const fs::path&)>& predicate) {
    return predicate && predicate(relative);
}

} // namespace

RootSnapshot::RootSnapshot(fs::path tree, fs::path store) : tree_(std::move(tree)), store_(std::move(store)) {
    // Copies left in the store by an earlier run must not mix with the new ones.
    removeEntry(store_);
    fs::create_directories(store_);
    retake([](const fs::path&) { return true; });
}

RootSnapshot::~RootSnapshot() {
    removeEntry(store_);
}

void RootSnapshot::record(const fs::path& relative, bool copy) {
    const fs::path path = tree_ / relative;
    struct stat st {};
    // An entry that vanished after it was listed stops the record with an exception.
    if (!lstatOf(path, &st))
        throw std::runtime_error("cannot record " + path.string() + ": " + std::strerror(errno));
    Entry entry;
    entry.kind = S_ISDIR(st.st_mode)    ? Kind::Directory
                 : S_ISREG(st.st_mode)  ? Kind::File
                 : S_ISLNK(st.st_mode)  ? Kind::Link
                 : S_ISSOCK(st.st_mode) ? Kind::Socket
                                        : Kind::Other;
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type: 0100644
    // becomes 0644.
    entry.mode = st.st_mode & 07777;
    entry.inode = st.st_ino;
    entry.size = static_cast<std::uint64_t>(st.st_size);
    entry.modifiedNs = nanoseconds(st.st_mtim);
    entry.changedNs = nanoseconds(st.st_ctim);
    if (entry.kind == Kind::Link)
        entry.linkTarget = fs::read_symlink(path).string();
    if (entry.kind == Kind::File || entry.kind == Kind::Directory)
        entry.attributes = attributesOf(path);
    if (entry.kind == Kind::File && copy) {
        // The copy has the same relative path below the store, which is where unchanged and
        // putBack look for it.
        const fs::path kept = store_ / relative;
        fs::create_directories(kept.parent_path());
        std::ofstream out(kept, std::ios::binary | std::ios::trunc);
        out << contentsOf(path);
        if (!out)
            throw std::runtime_error("cannot keep a copy of " + path.string());
    }
    entries_[relative] = std::move(entry);
}

// Files whose change time is in the same clock tick as a file written after them may still change
// without their times showing it: they are compared by contents from now on.
void RootSnapshot::markTick(const std::vector<fs::path>& recorded) {
    // The marker lies beside the store, not among the copies: a store named s gets s.tick.
    const fs::path marker = store_.parent_path() / (store_.filename().string() + ".tick");
    std::ofstream(marker, std::ios::trunc) << "tick";
    struct stat st {};
    const std::int64_t tick = lstatOf(marker, &st) ? nanoseconds(st.st_ctim) : INT64_MAX;
    ::unlink(marker.c_str());
    for (const auto& relative : recorded) {
        Entry& entry = entries_[relative];
        // With a marker time of 5000, a file changed at 5000 is marked and one changed at 4000 is
        // not. The mark may land on other kinds of entry, but unchanged reads it only for files.
        entry.compareContents = entry.compareContents || entry.changedNs >= tick;
    }
}

void RootSnapshot::retake(const std::function<bool(const fs::path&)>& take) {
    std::set<fs::path> present;
    std::vector<fs::path> recorded;
    std::function<void(const fs::path&)> walk = [&](const fs::path& relative) {
        for (const auto& name : namesIn(tree_ / relative)) {
            const fs::path child = relative / name;
            present.insert(child);
            if (take(child)) {
                entries_.erase(child);
                record(child, true);
                recorded.push_back(child);
            }
            // Folders are walked even when take passes them over, since it may select something
            // below them.
            struct stat st {};
            if (lstatOf(tree_ / child, &st) && S_ISDIR(st.st_mode))
                walk(child);
        }
    };
    walk({});
    // Only selected entries that the walk did not meet are dropped. An unselected one that is gone
    // stays recorded, so restore will try to bring it back.
    for (auto it = entries_.begin(); it != entries_.end();)
        it = take(it->first) && !present.count(it->first) ? entries_.erase(it) : std::next(it);
    // This has to follow the whole walk: the marker's time is a bound only if it is written after
    // the last file was recorded.
    markTick(recorded);
}

bool RootSnapshot::unchanged(const fs::path& relative, const Entry& entry) const {
    const fs::path path = tree_ / relative;
    struct stat st {};
    if (!lstatOf(path, &st))
        return false;
    // A link's own mode is not compared, since putBack does not set it.
    if ((st.st_mode & 07777) != entry.mode && entry.kind != Kind::Link)
        return false;
    switch (entry.kind) {
    case Kind::Directory:
        // A folder's times are not compared, because adding or removing an entry moves them; such
        // entries are found by the walks themselves.
        return S_ISDIR(st.st_mode) && attributesOf(path) == entry.attributes;
    case Kind::File:
        // A chmod or an attribute write moves the change time, so a file that matches here needs
        // its attributes read only when it is marked for comparison by contents.
        if (!S_ISREG(st.st_mode) || st.st_ino != entry.inode || static_cast<std::uint64_t>(st.st_size) != entry.size ||
            nanoseconds(st.st_mtim) != entry.modifiedNs || nanoseconds(st.st_ctim) != entry.changedNs)
            return false;
        return !entry.compareContents ||
               (sameContents(path, store_ / relative) && attributesOf(path) == entry.attributes);
    case Kind::Link:
        return S_ISLNK(st.st_mode) && fs::read_symlink(path).string() == entry.linkTarget;
    case Kind::Socket:
        // A socket bound anew at the same path is a new file, told by its inode.
        return S_ISSOCK(st.st_mode) && st.st_ino == entry.inode;
    case Kind::Other:
        return st.st_ino == entry.inode;
    }
    return false;
}

bool RootSnapshot::putBack(const fs::path& relative, const Entry& entry) {
    const fs::path path = tree_ / relative;
    struct stat st {};
    const bool present = lstatOf(path, &st);
    switch (entry.kind) {
    case Kind::Directory:
        if (present && !S_ISDIR(st.st_mode))
            removeEntry(path);
        // mkdir's mode is narrowed by the umask, so the chmod below sets the exact one.
        if (!present || !S_ISDIR(st.st_mode))
            ::mkdir(path.c_str(), entry.mode);
        if (::chmod(path.c_str(), entry.mode) != 0)
            return false;
        setAttributes(path, entry.attributes);
        return true;
    case Kind::File: {
        const std::string contents = contentsOf(store_ / relative);
        // Writing in place comes first. A missing file, another kind of entry or a failed write
        // leads to removal and a new file, which has a new inode.
        if (!(present && S_ISREG(st.st_mode) && rewriteInPlace(path, contents))) {
            if (present)
                removeEntry(path);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << contents;
            if (!out.flush())
                return false;
        }
        ::chmod(path.c_str(), entry.mode);
        setAttributes(path, entry.attributes);
        // The modification time is set after the contents, since writing would move it again;
        // 2000000005 splits into 2 s and 5 ns. The access time is left alone.
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<time_t>(entry.modifiedNs / 1000000000), entry.modifiedNs % 1000000000}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        // The file is the recorded one again, with new times; its tick is this one.
        Entry& now = entries_[relative];
        // The change time cannot be set, so it is read back once the mode, attributes and times
        // are done, as each of them moves it.
        if (lstatOf(path, &st)) {
            now.inode = st.st_ino;
            now.changedNs = nanoseconds(st.st_ctim);
        }
        now.compareContents = true;
        return true;
    }
    case Kind::Link:
        // symlink does not replace what is there, so the old entry has to go first.
        if (present)
            removeEntry(path);
        return ::symlink(entry.linkTarget.c_str(), path.c_str()) == 0;
    case Kind::Socket:
    case Kind::Other:
        // Cannot be made again; whoever made it must.
        return false;
    }
    return false;
}

std::vector<fs::path> RootSnapshot::differences() const {
    std::vector<fs::path> found;
    std::set<fs::path> seen;
    std::function<void(const fs::path&)> walk = [&](const fs::path& relative) {
        for (const auto& name : namesIn(tree_ / relative)) {
            const fs::path child = relative / name;
            seen.insert(child);
            auto it = entries_.find(child);
            if (it == entries_.end() || !unchanged(child, it->second))
                found.push_back(child);
            struct stat st {};
            // Only a folder that was recorded and still is one is walked. An added folder is
            // reported by its own path alone, while a removed one is reported with each entry
            // recorded below it.
            if (it != entries_.end() && it->second.kind == Kind::Directory && lstatOf(tree_ / child, &st) &&
                S_ISDIR(st.st_mode))
                walk(child);
        }
    };
    walk({});
    for (const auto& [relative, entry] : entries_)
        if (!seen.count(relative))
            found.push_back(relative);
    return found;
}

std::vector<fs::path> RootSnapshot::restore(const std::function<bool(const fs::path&)>& keep) {
    std::vector<fs::path> changed;
    std::set<fs::path> seen;
    std::function<void(const fs::path&)> walk = [&](const fs::path& relative) {
        for (const auto& name : namesIn(tree_ / relative)) {
            const fs::path child = relative / name;
            seen.insert(child);
            // A kept folder is not walked, so its contents never reach seen. The last loop asks
            // keep about each recorded path by itself, so keep must select what lies below the
            // folder too.
            if (under(child, keep))
                continue;
            auto it = entries_.find(child);
            struct stat st {};
            const bool isDirectory = lstatOf(tree_ / child, &st) && S_ISDIR(st.st_mode);
            if (it == entries_.end() || (it->second.kind == Kind::Directory) != isDirectory) {
                // Gone, or made again as it was; a folder's recorded entries come back below.
                removeEntry(tree_ / child);
                changed.push_back(child);
                if (it != entries_.end())
                    putBack(child, it->second);
                continue;
            }
            if (!unchanged(child, it->second)) {
                changed.push_back(child);
                // A changed socket ends here: reported, but left as it is.
                if (!putBack(child, it->second))
                    continue;
            }
            // The folder's recorded mode is back by now, so one that a test had closed can be
            // listed if that mode allows it.
            if (it->second.kind == Kind::Directory)
                walk(child);
        }
    };
    walk({});
    // What went is made again, each folder before what it holds.
    for (auto& [relative, entry] : entries_) {
        // Paths compare element by element, so the map holds "a" before "a/b". putBack looks up an
        // entry that exists already, so it adds nothing to the map during this loop.
        if (seen.count(relative) || under(relative, keep))
            continue;
        changed.push_back(relative);
        putBack(relative, entry);
    }
    return changed;
}

} // namespace testsupport
