// Copies and moves beneath the root through descriptors, and the built-in "cp" and "mv".

#include "HelperFileOps.h"
#include "SignedTool.h"

#include "mac/ClosedCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace helper {

using mac::FileDescriptor;

namespace {

// Folder levels a copy or walk descends (each level holds descriptors).
constexpr int kMaxDepth = 256;

std::vector<std::string> folderEntries(int folderFd, bool* ok) {
    std::vector<std::string> names;
    int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        *ok = false;
        return names;
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    *ok = true;
    return names;
}

bool visit(int folderFd, const std::string& name, const TreeVisitor& fn, int depth) {
    struct stat st {};
    if (depth > kMaxDepth || ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!fn(folderFd, name, st))
        return false;
    if (!S_ISDIR(st.st_mode))
        return true;
    FileDescriptor inner(::openat(folderFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    bool ok = false;
    auto names = inner ? folderEntries(inner.get(), &ok) : std::vector<std::string>{};
    if (!ok)
        return false;
    for (const auto& child : names)
        if (!visit(inner.get(), child, fn, depth + 1))
            return false;
    return true;
}

std::string shown(const std::vector<std::string>& parts) {
    return macPathOf(parts);
}

// The Mac path in double quotes, at the start of a message.
std::string quoted(const std::vector<std::string>& parts) {
    std::string text(1, '"');
    text += shown(parts);
    text += '"';
    return text;
}

bool fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
}

bool failErrno(std::string* why, const std::string& what, const std::vector<std::string>& parts) {
    return fail(why, what + " \"" + shown(parts) + "\": " + std::strerror(errno));
}

// An item is named in its folder, or (with an empty name) is the descriptor itself.
int openFrom(const ItemAt& item, int flags) {
    if (item.name.empty())
        return ::open(mac::descriptorPath(item.folder).c_str(), (flags & ~O_NOFOLLOW) | O_CLOEXEC);
    return ::openat(item.folder, item.name.c_str(), flags | O_CLOEXEC);
}

bool statFrom(const ItemAt& item, struct stat* st) {
    return ::fstatat(item.folder, item.name.c_str(), st, item.name.empty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW) == 0;
}

bool copyBytes(int in, int out, ContentDigest* digest) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (digest)
            digest->add(buffer, static_cast<std::size_t>(n));
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// Where the file an existing destination names stands (a link followed while it stays inside the root):
// its folder, reached beneath the root, and its name there; the item found there must be the one opened.
std::optional<mac::ConfinedTree::Place> placeOfFile(const HelperTree& tree, int fd) {
    std::error_code ec;
    const std::filesystem::path item = std::filesystem::read_symlink(mac::descriptorPath(fd), ec);
    const std::filesystem::path top =
        ec ? std::filesystem::path() : std::filesystem::read_symlink(mac::descriptorPath(tree.tree().descriptor()), ec);
    const std::string relative = ec ? std::string() : item.lexically_relative(top).generic_string();
    if (relative.empty() || relative == "." || relative == ".." || relative.starts_with("../"))
        return std::nullopt;
    auto parts = mac::ConfinedTree::components("/" + relative, nullptr);
    auto where = parts && !parts->empty() ? tree.tree().place(*parts, false) : std::nullopt;
    struct stat found {};
    const auto opened = mac::identityOf(fd);
    if (!where || !opened || ::fstatat(where->folder.get(), where->name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(mac::FileIdentity{found.st_dev, found.st_ino} == *opened))
        return std::nullopt;
    return where;
}

// A name beside the file for its new copy while it is written.
std::string newCopyName(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    return "." + name + ".cp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
}

// signedTool: the digest the bytes must have (the signed Wi-Fi tool brought to its place); a copy
// whose bytes turn out otherwise is removed.
//
// The copy is a new file, 0600 until its bytes are whole, then given its final mode: the source's (a file
// that was there keeps its own unless times and modes are preserved). An existing file is never written
// into (another user may hold it open): the new one is written beside it and renamed over it; one that
// belongs to another user is not replaced at all.
bool copyFile(const HelperTree& tree, const ItemAt& from, const ItemAt& to, const struct stat& st,
              const CopyOptions& options, const std::optional<std::string>& signedTool, std::string* why) {
    FileDescriptor in(openFrom(from, O_RDONLY | O_NOFOLLOW));
    if (!in)
        return failErrno(why, "cannot read", from.parts);
    mode_t finalMode = options.finalMode.value_or(st.st_mode & 0777);
    // Where the new file is written, and the name it then takes there (empty: it is made at its name).
    int folder = to.folder;
    std::string name = to.name;
    std::string replaces;
    std::optional<mac::ConfinedTree::Place> behind;
    struct stat existing {};
    if (options.overwrite && ::fstatat(to.folder, to.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode))
            return fail(why, "cannot overwrite the folder \"" + shown(to.parts) + "\" with a file");
        // A link is followed to the file it names only while it stays inside the root.
        FileDescriptor old = tree.tree().open(to.parts, O_PATH);
        if (!old)
            return fail(why, HelperTree::refusal(shown(to.parts), errno));
        if (tree.inState(old.get()))
            return fail(why, "refused path \"" + shown(to.parts) + "\": the simulation's own state");
        if (!signedTool && isWifiToolPlace(resolvedPathOf(old.get())))
            return fail(why, "refused path \"" + shown(to.parts) + "\": the helper runs the Wi-Fi tool from there");
        struct stat oldStat {};
        if (::fstat(old.get(), &oldStat) != 0 || !S_ISREG(oldStat.st_mode))
            return fail(why, "cannot overwrite \"" + shown(to.parts) + "\": not a file");
        if (oldStat.st_uid != ::geteuid())
            return fail(why, "refused path \"" + shown(to.parts) + "\": the file belongs to another user");
        behind = placeOfFile(tree, old.get());
        if (!behind)
            return fail(why, "cannot overwrite \"" + shown(to.parts) + "\": it moved while it was looked at");
        if (!options.preserveTimes && !options.finalMode)
            finalMode = oldStat.st_mode & 0777;
        folder = behind->folder.get();
        replaces = behind->name;
        name = newCopyName(behind->name);
    }
    FileDescriptor out(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mac::kCreatedFileMode));
    if (!out)
        return failErrno(why, "cannot create", to.parts);
    auto discard = [&] { ::unlinkat(folder, name.c_str(), 0); };
    mac::noteCopyStep(folder, name);
    ContentDigest digest;
    if (!copyBytes(in.get(), out.get(), signedTool ? &digest : nullptr)) {
        failErrno(why, "cannot copy to", to.parts);
        discard();
        return false;
    }
    if (signedTool && digest.hex() != *signedTool) {
        discard();
        return fail(why, "refused path \"" + shown(to.parts) + "\": the Wi-Fi tool copied there is not the one signed");
    }
    mac::noteCopyStep(folder, name);
    if (::fchmod(out.get(), finalMode) != 0) {
        failErrno(why, "cannot set the mode of", to.parts);
        discard();
        return false;
    }
    if (options.preserveTimes) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
    }
    if (!out.close()) {
        failErrno(why, "cannot write", to.parts);
        discard();
        return false;
    }
    if (!replaces.empty() && ::renameat(folder, name.c_str(), folder, replaces.c_str()) != 0) {
        failErrno(why, "cannot replace", to.parts);
        discard();
        return false;
    }
    return true;
}

bool copy(const HelperTree& tree, const ItemAt& from, const ItemAt& to, const CopyOptions& options, std::string* why,
          int depth) {
    if (depth > kMaxDepth)
        return fail(why, quoted(from.parts) + " is nested too deeply");
    struct stat st {};
    if (!statFrom(from, &st))
        return failErrno(why, "cannot read", from.parts);
    const std::optional<std::string> signedTool =
        S_ISREG(st.st_mode) ? signedToolFor(from.folder, from.name, to.folder, to.name) : std::nullopt;
    if (!tree.mayChange(to.folder, to.name, shown(to.parts), why, signedTool.has_value()))
        return false;

    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = ::readlinkat(from.folder, from.name.c_str(), target, sizeof target - 1);
        if (n < 0)
            return failErrno(why, "cannot read", from.parts);
        const std::string text(target, static_cast<std::size_t>(n));
        if (!linkStaysInside(to.parts, text))
            return fail(why, "refused link \"" + shown(from.parts) + "\": it leaves the platform root");
        if (options.overwrite)
            ::unlinkat(to.folder, to.name.c_str(), 0);
        if (::symlinkat(text.c_str(), to.folder, to.name.c_str()) != 0)
            return failErrno(why, "cannot create", to.parts);
        return true;
    }
    if (S_ISREG(st.st_mode))
        return copyFile(tree, from, to, st, options, signedTool, why);
    if (!S_ISDIR(st.st_mode))
        return fail(why, "cannot copy the special file \"" + shown(from.parts) + "\"");
    if (!options.recursive)
        return fail(why, quoted(from.parts) + " is a folder (not copied)");

    const bool made = ::mkdirat(to.folder, to.name.c_str(), mac::kCreatedFolderMode) == 0;
    if (!made && !(errno == EEXIST && options.overwrite))
        return failErrno(why, "cannot create", to.parts);
    FileDescriptor source(openFrom(from, O_PATH | O_DIRECTORY | O_NOFOLLOW));
    FileDescriptor target(::openat(to.folder, to.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!source)
        return failErrno(why, "cannot read", from.parts);
    if (!target)
        return failErrno(why, "cannot create", to.parts);
    // A folder is closed before anything goes into it: one this copy made (the umask may have left it
    // narrower), or one that was there, which must be the user's own; that one gets its mode back at the end.
    struct stat found {};
    if (::fstat(target.get(), &found) != 0)
        return failErrno(why, "cannot create", to.parts);
    if (found.st_uid != ::geteuid())
        return fail(why, "refused path \"" + shown(to.parts) + "\": the folder belongs to another user");
    if (!changeMode(target.get(), mac::kCreatedFolderMode))
        return failErrno(why, "cannot set the mode of", to.parts);
    mac::noteCopyStep(to.folder, to.name);
    bool listed = false;
    auto names = folderEntries(source.get(), &listed);
    if (!listed)
        return failErrno(why, "cannot read", from.parts);
    CopyOptions inner = options;
    inner.finalMode.reset();
    for (const auto& name : names) {
        ItemAt childFrom{source.get(), name, from.parts};
        childFrom.parts.push_back(name);
        ItemAt childTo{target.get(), name, to.parts};
        childTo.parts.push_back(name);
        if (!copy(tree, childFrom, childTo, inner, why, depth + 1)) {
            if (!made)
                changeMode(target.get(), found.st_mode & 0777);
            return false;
        }
    }
    mac::noteCopyStep(to.folder, to.name);
    const mode_t finalMode =
        options.finalMode.value_or(made || options.preserveTimes ? st.st_mode & 0777 : found.st_mode & 0777);
    if (!changeMode(target.get(), finalMode))
        return failErrno(why, "cannot set the mode of", to.parts);
    return true;
}

// ---- the built-in tools ----

struct Operands {
    std::string flags; // the single-letter options given
    std::vector<ClientPath> paths;
};

// Short options from the allowed letters (combined as in "-fR"); every other argument is a path.
std::optional<Operands> parseArguments(const char* tool, const std::vector<std::string>& arguments,
                                       const std::string& allowed, const std::optional<std::string>& macFolder,
                                       ToolResult* result) {
    Operands out;
    bool operandsOnly = false;
    for (const auto& arg : arguments) {
        if (!operandsOnly && arg == "--") {
            operandsOnly = true;
            continue;
        }
        if (!operandsOnly && arg.size() > 1 && arg.front() == '-') {
            for (std::size_t i = 1; i < arg.size(); ++i) {
                if (allowed.find(arg[i]) == std::string::npos) {
                    result->exitStatus = 64;
                    result->standardError = std::string(tool) + ": option " + arg + " is not allowed\n";
                    return std::nullopt;
                }
                out.flags += arg[i];
            }
            continue;
        }
        std::string why;
        auto path = clientOperand(arg, macFolder, &why);
        if (!path) {
            result->exitStatus = 64;
            result->standardError = std::string(tool) + ": " + why + "\n";
            return std::nullopt;
        }
        out.paths.push_back(std::move(*path));
    }
    if (out.paths.size() < 2) {
        result->exitStatus = 64;
        result->standardError = std::string(tool) + ": a source and a destination are needed\n";
        return std::nullopt;
    }
    return out;
}

bool hasFlag(const Operands& o, const char* letters) {
    return o.flags.find_first_of(letters) != std::string::npos;
}

// Where one source goes: into the destination when it is a folder (or several sources are given),
// else to the destination itself.
std::optional<ItemAt> destinationFor(const HelperTree& tree, const ClientPath& source, const ClientPath& target,
                                     bool several, mac::ConfinedTree::Place* holder, std::string* why) {
    FileDescriptor folder = tree.open(target, O_PATH | O_DIRECTORY, why);
    ClientPath dest = target;
    if (folder) {
        dest.parts.push_back(source.parts.empty() ? std::string() : source.parts.back());
        dest.mac = macPathOf(dest.parts);
    } else if (several) {
        *why = "\"" + target.mac + "\" is not a folder";
        return std::nullopt;
    }
    auto where = tree.place(dest, false, why);
    if (!where)
        return std::nullopt;
    *holder = std::move(*where);
    return ItemAt{holder->folder.get(), holder->name, dest.parts};
}

ToolResult finish(ToolResult result, const char* tool, const std::string& why) {
    if (!why.empty()) {
        result.exitStatus = 1;
        result.standardError += std::string(tool) + ": " + why + "\n";
    }
    return result;
}

} // namespace

bool visitTree(int folderFd, const std::string& name, const TreeVisitor& fn) {
    return visit(folderFd, name, fn, 0);
}

bool changeMode(int fd, mode_t mode) {
    return ::chmod(mac::descriptorPath(fd).c_str(), mode) == 0;
}

bool linkStaysInside(const std::vector<std::string>& linkParts, const std::string& target) {
    if (target.empty() || target.front() == '/' || linkParts.empty())
        return false;
    std::vector<std::string> folder(linkParts.begin(), linkParts.end() - 1);
    return mac::ConfinedTree::components(macPathOf(folder) + "/" + target, nullptr).has_value();
}

bool copyItem(const HelperTree& tree, const ItemAt& from, const ItemAt& to, const CopyOptions& options,
              std::string* why) {
    return copy(tree, from, to, options, why, 0);
}

std::optional<std::string> signedToolFor(int fromFolder, const std::string& fromName, int toFolder,
                                         const std::string& toName) {
    if (!isWifiToolPlace(resolvedPathOf(toFolder, toName)))
        return std::nullopt;
    std::string why;
    return signedWifiToolDigest(resolvedPathOf(fromFolder, fromName), &why);
}

bool movesOnlySignedTools(const ItemAt& from, const ItemAt& to, std::string* why) {
    const std::filesystem::path source = resolvedPathOf(from.folder, from.name);
    const std::filesystem::path target = resolvedPathOf(to.folder, to.name);
    if (source.empty() || target.empty())
        return fail(why, "cannot tell where \"" + shown(from.parts) + "\" would go");
    bool refused = false;
    const bool walked =
        visitTree(from.folder, from.name, [&](int folderFd, const std::string& name, const struct stat& st) {
            const std::filesystem::path item = resolvedPathOf(folderFd, name);
            const std::filesystem::path relative = item.lexically_relative(source);
            const std::filesystem::path destination = relative == "." ? target : target / relative;
            if (!isWifiToolPlace(destination))
                return true;
            std::string reason;
            const auto expected = S_ISREG(st.st_mode) ? signedWifiToolDigest(item, &reason) : std::nullopt;
            FileDescriptor file(expected ? ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1);
            const auto actual = file ? contentDigest(file.get()) : std::nullopt;
            if (!actual || *actual != *expected) {
                refused = true;
                *why = "refused moving \"" + shown(from.parts) +
                       "\": it would bring a Wi-Fi tool that is not the signed "
                       "one to where the helper runs it from";
                return false;
            }
            return true;
        });
    if (!walked && !refused)
        return fail(why, "cannot read \"" + shown(from.parts) + "\"");
    return !refused;
}

namespace {

// One source of a copy or move on its way: what the tool was given, where the source lies and
// where it goes. The step answers why it failed, or nothing.
using SourceStep = std::function<std::string(const HelperTree& tree, const Operands& operands, const ClientPath& source,
                                             const ItemAt& from, const ItemAt& to)>;

// Runs a tool of the form "<tool> [-flags] source... destination" one source at a time; a failed
// source is reported and the others are still done, as the system's tools do.
ToolResult forEachSource(const char* tool, const std::string& letters, const std::vector<std::string>& arguments,
                         const std::optional<std::string>& macFolder, const SourceStep& step) {
    ToolResult result;
    auto operands = parseArguments(tool, arguments, letters, macFolder, &result);
    if (!operands)
        return result;
    HelperTree tree;
    const ClientPath target = operands->paths.back();
    const bool several = operands->paths.size() > 2;
    for (std::size_t i = 0; i + 1 < operands->paths.size(); ++i) {
        const ClientPath& source = operands->paths[i];
        std::string why;
        auto from = tree.place(source, false, &why);
        mac::ConfinedTree::Place holder;
        std::optional<ItemAt> to;
        if (from)
            to = destinationFor(tree, source, target, several, &holder, &why);
        if (from && to)
            why = step(tree, *operands, source, ItemAt{from->folder.get(), from->name, source.parts}, *to);
        result = finish(result, tool, why);
    }
    return result;
}

} // namespace

ToolResult runCopyTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder) {
    return forEachSource(
        "cp", "RrpfP", arguments, macFolder,
        [](const HelperTree& tree, const Operands& operands, const ClientPath& source, ItemAt item,
           const ItemAt& to) -> std::string {
            CopyOptions options;
            options.recursive = hasFlag(operands, "Rr");
            options.overwrite = true;
            options.preserveTimes = hasFlag(operands, "p");
            std::string why;
            // Without -R a link named on the command line is copied as the file it leads to.
            FileDescriptor followed;
            struct stat st {};
            if (!options.recursive && ::fstatat(item.folder, item.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode)) {
                followed = tree.open(source, O_PATH, &why);
                if (!followed)
                    return why;
                item = ItemAt{followed.get(), "", source.parts};
            }
            if (statFrom(item, &st) && S_ISDIR(st.st_mode) && tree.tree().isWithin(to.folder, {st.st_dev, st.st_ino}))
                return "cannot copy \"" + source.mac + "\" into itself";
            copyItem(tree, item, to, options, &why);
            return why;
        });
}

ToolResult runMoveTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder) {
    return forEachSource("mv", "f", arguments, macFolder,
                         [](const HelperTree& tree, const Operands&, const ClientPath& source, const ItemAt& from,
                            const ItemAt& to) -> std::string {
                             std::string why;
                             // What the move brings along is judged item by item below.
                             if (!tree.mayChange(from.folder, from.name, source.mac, &why) ||
                                 !tree.mayChange(to.folder, to.name, macPathOf(to.parts), &why, true) ||
                                 !movesOnlySignedTools(from, to, &why))
                                 return why;
                             if (::renameat(from.folder, from.name.c_str(), to.folder, to.name.c_str()) != 0)
                                 return "cannot move \"" + source.mac + "\" to \"" + macPathOf(to.parts) +
                                        "\": " + std::strerror(errno);
                             return {};
                         });
}

} // namespace helper
