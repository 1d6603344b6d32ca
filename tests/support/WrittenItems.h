#pragma once
// A record of every item below a folder (links are items of their own, never followed), to tell afterwards
// which items were made or changed since and which of those their group or others may write. Links are left
// out of that: their own mode means nothing.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

class WrittenItems {
public:
    explicit WrittenItems(std::filesystem::path tree) : tree_(std::move(tree)), recorded_(look()) {}

    // The items made or changed since the record, as paths relative to the tree: new ones (another inode), and
    // those whose mode changed or, for all but folders, whose change time moved (a folder whose entries changed
    // is not itself written).
    std::vector<std::string> written() const {
        std::vector<std::string> out;
        for (const auto& [path, now] : look()) {
            const auto before = recorded_.find(path);
            if (before == recorded_.end() || before->second.inode != now.inode || before->second.mode != now.mode ||
                (!S_ISDIR(now.mode) && before->second.changedNs != now.changedNs))
                out.push_back(path);
        }
        return out;
    }

    // "<relative path> <octal mode>" of each item made or changed since the record that its group or others may
    // write.
    std::vector<std::string> openToOthers() const {
        std::vector<std::string> out;
        const auto now = look();
        for (const std::string& path : written()) {
            const mode_t mode = now.at(path).mode;
            if (!S_ISLNK(mode) && (mode & (S_IWGRP | S_IWOTH)) != 0) {
                char octal[8];
                std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
                out.push_back(path + " " + octal);
            }
        }
        return out;
    }

private:
    struct Seen {
        ino_t inode = 0;
        mode_t mode = 0;
        std::int64_t changedNs = 0;
    };

    std::map<std::string, Seen> look() const {
        std::map<std::string, Seen> seen;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator
                 it(tree_, std::filesystem::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            struct stat st {};
            if (::lstat(it->path().c_str(), &st) != 0)
                continue;
            seen[it->path().lexically_relative(tree_).string()] = {
                st.st_ino, st.st_mode, std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
        }
        return seen;
    }

    std::filesystem::path tree_;
    std::map<std::string, Seen> recorded_;
};

// The process's file mode creation mask for a scope (the usual 022 unless told), so that what a test finds
// open does not depend on the machine's default.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask = 022) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// The items of the tree (the top itself as "") that another user could use: any of the permission bits of
// `bits` (group or others) set, with every folder from the top down to it searchable by group or others (the
// folders above the top are taken as passable). Links are left out: their own mode means nothing.
inline std::vector<std::string> ReachableByOthers(const std::filesystem::path& top, mode_t bits = 077) {
    std::vector<std::string> out;
    struct stat st {};
    if (::lstat(top.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return out;
    if (st.st_mode & bits)
        out.push_back("");
    if (!S_ISDIR(st.st_mode) || !(st.st_mode & 011))
        return out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
        for (const std::string& inner : ReachableByOthers(it->path(), bits)) {
            const std::string name = it->path().filename().string();
            out.push_back(inner.empty() ? name : name + "/" + inner);
        }
    return out;
}

// Gives every item below the folder (and the folder) the mode 0777, links left alone: sources whose modes
// leave them open to everyone.
inline void OpenToEveryone(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::permissions(folder, std::filesystem::perms::all, ec);
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::all, ec);
}

} // namespace testsupport
