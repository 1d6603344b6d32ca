#pragma once
// The platform root as the helper acts in it for a client. Every item is reached beneath a
// descriptor of the root (mac/ConfinedTree.h): links are followed only while they stay inside, so
// checking a path and using it are one step. Two places are off limits whatever the spelling or
// the links on the way: the simulation's own state folder, judged by where a path resolves to, and
// the paths where the allow-listed stand-in tools stand, which the helper never writes, and the places
// it runs a Wi-Fi tool from, which take only the signed tool.

#include <optional>
#include <string>
#include <vector>

#include "mac/ConfinedTree.h"
#include "mac/Value.h"

namespace helper {

// A client's path: the Mac text it sent and its components, normalised as text.
struct ClientPath {
    std::string mac;
    std::vector<std::string> parts;
};

// Refuses what is not an absolute text, holds a NUL or climbs above the root; the root itself
// only when allowed.
std::optional<ClientPath> clientPath(const mac::Value& path, std::string* why, bool allowRootItself = false);
// An operand of a tool: absolute, or relative to the working folder (a Mac path) when one is given.
std::optional<ClientPath> clientOperand(const std::string& operand, const std::optional<std::string>& macFolder,
                                        std::string* why);
// The components joined back into a Mac path.
std::string macPathOf(const std::vector<std::string>& parts);

// The Mac paths of the allow-listed stand-in tools (HelperTools.cpp).
const std::vector<std::string>& standInToolPaths();

class HelperTree {
public:
    HelperTree();
    bool valid() const { return tree_.valid(); }
    const mac::ConfinedTree& tree() const { return tree_; }

    // The folder of the item (missing folders made when asked), never the state folder or inside
    // it, and the item's name (the state folder itself is refused too).
    std::optional<mac::ConfinedTree::Place> place(const ClientPath& path, bool createFolders, std::string* why) const;
    // The item itself, links followed inside the root, never in the state folder.
    mac::FileDescriptor open(const ClientPath& path, int flags, std::string* why) const;
    // Every folder of the path, made as needed, each outside the state folder.
    mac::FileDescriptor makeFolders(const ClientPath& path, std::string* why) const;

    // Whether the descriptor's item is the state folder or lies in it.
    bool inState(int fd) const;
    // Whether a stand-in tool stands at the named item of the folder.
    bool isProtected(int folderFd, const std::string& name) const;
    // Whether the named item of the folder may be created, replaced or removed: not a stand-in's
    // path, not the state folder, and not a place the helper runs a Wi-Fi tool from unless the
    // caller brings the signed tool there (SignedTool.h); why says otherwise.
    bool mayChange(int folderFd, const std::string& name, const std::string& shownPath, std::string* why,
                   bool bringsSignedTool = false) const;

    // "refused path "<mac>": <reason>" for an errno of the confined walk.
    static std::string refusal(const std::string& macPath, int error);

private:
    // A check for the folder walks that notes when it met the state folder.
    mac::ConfinedTree::FolderCheck outsideState(bool* met) const;
    // The descriptor a walk gave, or the refusal: the state folder met or reached, or the walk's errno.
    mac::FileDescriptor checked(mac::FileDescriptor fd, const ClientPath& path, bool stateMet, std::string* why) const;

    mac::ConfinedTree tree_;
    std::optional<mac::FileIdentity> state_;
    std::string stateHostPath_;
};

} // namespace helper
