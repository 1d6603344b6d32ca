#pragma once
// A record of a folder tree (every entry's kind, mode, extended attributes, link target and the
// regular files' contents, kept in a store folder) and the means to put the tree back to it: what
// was added goes, what was removed or changed comes back. Sockets cannot be copied: one is kept
// while it is the recorded one, and one that went is reported, not made again.
//
// An unchanged file is told by its stat (inode, size, modification and change times); a file whose
// change time falls in the same clock tick as the record is also compared by its contents, since a
// write in that tick would leave the times as they were.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

class RootSnapshot {
public:
    // Records tree; the copies go to store, which is made afresh.
    RootSnapshot(std::filesystem::path tree, std::filesystem::path store);
    ~RootSnapshot();
    RootSnapshot(const RootSnapshot&) = delete;
    RootSnapshot& operator=(const RootSnapshot&) = delete;

    // Records the entries below the tree that `take` selects (by their path relative to the tree)
    // as they are now; selected recorded entries that are gone are dropped from the record.
    void retake(const std::function<bool(const std::filesystem::path&)>& take);

    // Puts the tree back to the record; entries that `keep` selects are left as they are. Returns
    // the relative paths that were removed, restored or could not be restored, in order.
    std::vector<std::filesystem::path> restore(const std::function<bool(const std::filesystem::path&)>& keep = {});

    // The relative paths that differ from the record now, without changing anything.
    std::vector<std::filesystem::path> differences() const;

    const std::filesystem::path& tree() const { return tree_; }

private:
    enum class Kind { Directory, File, Link, Socket, Other };
    struct Entry {
        Kind kind = Kind::Other;
        mode_t mode = 0;
        ino_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        std::string linkTarget;
        std::map<std::string, std::string> attributes;
        // Changed in the clock tick of the record: compare the contents as well.
        bool compareContents = false;
    };

    void record(const std::filesystem::path& relative, bool copy);
    void markTick(const std::vector<std::filesystem::path>& recorded);
    bool unchanged(const std::filesystem::path& relative, const Entry& entry) const;
    bool putBack(const std::filesystem::path& relative, const Entry& entry);

    std::filesystem::path tree_;
    std::filesystem::path store_;
    std::map<std::filesystem::path, Entry> entries_;
};

} // namespace testsupport
