/*
 * Turns the paths a client sends into descriptors beneath the platform root and refuses the places
 * the helper keeps from its clients. A path is first split as text by clientPath or clientOperand,
 * then walked by place, open or makeFolders, and the walk's result is judged by where it ended,
 * not by its spelling. mayChange then answers whether a named item of such a folder may be
 * created, replaced or removed. The constructor records the state folder's identity and host path,
 * which the later checks compare with.
 */
#include "HelperTree.h"

#include "SignedTool.h"

#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace helper {

namespace fs = std::filesystem;
using mac::ConfinedTree;
using mac::FileDescriptor;

namespace {

constexpr const char* kStateReason = "the simulation's own state";

// Looks at the name itself without following a link, so a link to the state folder has its own
// identity here and is not taken for the folder. A missing item gives nothing.
std::optional<mac::FileIdentity> identityAt(int folderFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return mac::FileIdentity{st.st_dev, st.st_ino};
}

std::string refused(const std::string& macPath, const std::string& reason) {
    return "refused path \"" + macPath + "\": " + reason;
}

// The state folder's refusal, with errno saying it was no missing item.
std::string stateRefusal(const std::string& macPath) {
    errno = EACCES;
    return refused(macPath, kStateReason);
}

} // namespace

// Works on the text alone and touches no file. The sent text is kept beside the components because
// refusals quote it, while the walks use only the components.
std::optional<ClientPath> clientPath(const mac::Value& path, std::string* why, bool allowRootItself) {
    if (!path.isString() || path.string().empty()) {
        *why = "no path given";
        return std::nullopt;
    }
    std::string reason;
    auto parts = ConfinedTree::components(path.string(), &reason);
    if (!parts) {
        *why = refused(path.string(), reason);
        return std::nullopt;
    }
    if (parts->empty() && !allowRootItself) {
        *why = refused(path.string(), "the root itself");
        return std::nullopt;
    }
    return ClientPath{path.string(), std::move(*parts)};
}

std::optional<ClientPath> clientOperand(const std::string& operand, const std::optional<std::string>& macFolder,
                                        std::string* why) {
    std::string macPath = operand;
    // An empty operand counts as relative, so front() is never called on an empty string.
    if (operand.empty() || operand.front() != '/') {
        if (!macFolder) {
            *why = "a relative path needs a working folder";
            return std::nullopt;
        }
        // The joined text goes through clientPath like an absolute one, so its ".." parts are
        // judged against the platform root, not against the working folder.
        macPath = mac::appendPathComponent(*macFolder, operand);
    }
    return clientPath(mac::Value(macPath), why);
}

// For example {"bin", "cp"} gives "/bin/cp", and no components at all give "/", the root.
std::string macPathOf(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

HelperTree::HelperTree() : tree_(mac::PlatformRoot::path()) {
    if (!tree_.valid())
        return;
    const std::string stateName = mac::PlatformRoot::stateFolder().filename().string();
    // Opened with O_PATH because only its identity is needed, and with O_NOFOLLOW so that a link
    // of that name is not recorded as the state folder.
    FileDescriptor state = tree_.open({stateName}, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (state) {
        state_ = mac::identityOf(state.get());
        std::error_code ec;
        stateHostPath_ = fs::weakly_canonical(mac::PlatformRoot::stateFolder(), ec).string();
    }
}

// Answers true when the item cannot be examined, so a failed lookup ends in a refusal. Without a
// recorded state folder nothing counts as inside it.
bool HelperTree::inState(int fd) const {
    if (!state_)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return true;
    if (S_ISDIR(st.st_mode))
        return tree_.isWithin(fd, *state_);
    // A file's folder cannot be climbed to from its descriptor: judge where it resolved to.
    std::error_code ec;
    const fs::path resolved = fs::read_symlink(mac::descriptorPath(fd), ec);
    if (ec)
        return true;
    const std::string text = resolved.string();
    // The slash keeps a neighbour with a longer name apart: with the state at "/r/state",
    // "/r/state/x" lies inside but "/r/state2/x" does not.
    return text == stateHostPath_ || text.rfind(stateHostPath_ + "/", 0) == 0;
}

// Compares folders by identity, so another way to the same folder is recognised: if "/opt/b" is a
// link to "/bin", the name "launchctl" in the folder reached through it is protected as
// "/bin/launchctl" is.
bool HelperTree::isProtected(int folderFd, const std::string& name) const {
    auto folder = mac::identityOf(folderFd);
    if (!folder)
        return false;
    // Resolved now, not when the tree was opened: a folder made since counts as well.
    for (const auto& toolPath : standInToolPaths()) {
        auto parts = ConfinedTree::components(toolPath, nullptr);
        if (!parts || parts->empty() || parts->back() != name)
            continue;
        auto where = tree_.place(*parts, false);
        if (where && mac::identityOf(where->folder.get()) == folder)
            return true;
    }
    return false;
}

bool HelperTree::mayChange(int folderFd, const std::string& name, const std::string& shownPath, std::string* why,
                           bool bringsSignedTool) const {
    if (isProtected(folderFd, name)) {
        *why = refused(shownPath, "a system tool stands there");
        return false;
    }
    if (!bringsSignedTool && isWifiToolPlace(resolvedPathOf(folderFd, name))) {
        *why = refused(shownPath, "the helper runs the Wi-Fi tool from there");
        return false;
    }
    // The test of state_ comes first because a missing item has no identity: with no state folder
    // recorded, two empty values would compare equal and every new item would be refused.
    if (inState(folderFd) || (state_ && identityAt(folderFd, name) == state_)) {
        *why = stateRefusal(shownPath);
        return false;
    }
    return true;
}

// The returned check holds this tree and the caller's flag by pointer, so both must outlive the
// walk. The flag lets checked tell this refusal from a walk that failed with an errno.
ConfinedTree::FolderCheck HelperTree::outsideState(bool* met) const {
    return [this, met](int folderFd) {
        *met = inState(folderFd);
        return !*met;
    };
}

// Reads the errno the walk left behind, so no call that may change errno belongs between the walk
// and this one.
FileDescriptor HelperTree::checked(FileDescriptor fd, const ClientPath& path, bool stateMet, std::string* why) const {
    if (!fd) {
        *why = stateMet ? stateRefusal(path.mac) : refusal(path.mac, errno);
        return fd;
    }
    if (inState(fd.get())) {
        *why = stateRefusal(path.mac);
        return FileDescriptor();
    }
    return fd;
}

std::optional<ConfinedTree::Place> HelperTree::place(const ClientPath& path, bool createFolders,
                                                     std::string* why) const {
    bool stateMet = false;
    auto where = tree_.place(path.parts, createFolders, outsideState(&stateMet));
    FileDescriptor folder = checked(where ? std::move(where->folder) : FileDescriptor(), path, stateMet, why);
    if (!folder)
        return std::nullopt;
    // The folder may be fine while the item in it is the state folder itself, which the check on
    // the folder does not see.
    if (state_ && identityAt(folder.get(), where->name) == state_) {
        *why = stateRefusal(path.mac);
        return std::nullopt;
    }
    return ConfinedTree::Place{std::move(folder), where->name};
}

// No folder check goes along with this walk; the item it ends at is judged by checked once it is
// open.
FileDescriptor HelperTree::open(const ClientPath& path, int flags, std::string* why) const {
    return checked(tree_.open(path.parts, flags), path, false, why);
}

FileDescriptor HelperTree::makeFolders(const ClientPath& path, std::string* why) const {
    bool stateMet = false;
    FileDescriptor fd = tree_.makeFolders(path.parts, outsideState(&stateMet));
    return checked(std::move(fd), path, stateMet, why);
}

std::string HelperTree::refusal(const std::string& macPath, int error) {
    switch (error) {
    case EXDEV:
        return refused(macPath, "leaves the platform root through a symbolic link");
    case ELOOP:
        return refused(macPath, "too many symbolic links");
    case ENOENT:
        return refused(macPath, "no such file or folder");
    case ENOTDIR:
        return refused(macPath, "a part of it is not a folder");
    default:
        return refused(macPath, std::strerror(error));
    }
}

} // namespace helper
