#pragma once
// File work beneath the root through descriptors, shared by the file commands and the built-in
// copy, move and unpack tools: a walk over a folder that never follows a link, a copy that makes
// every item beneath a descriptor of its folder and refuses links that would leave the root, and
// the built-in tools themselves.

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HelperTree.h"

namespace helper {

// Calls fn for the named item of the folder and, when it is a folder, for everything in it (folders
// before their contents). Links are visited, never followed. False when fn says stop or a folder
// cannot be read.
using TreeVisitor = std::function<bool(int folderFd, const std::string& name, const struct stat& st)>;
bool visitTree(int folderFd, const std::string& name, const TreeVisitor& fn);

// Changes the mode of the item a descriptor holds (an O_PATH descriptor will do).
bool changeMode(int fd, mode_t mode);

// Changes the mode of the item and, when recursive, of everything in its folder; links are skipped,
// never followed. False with why.
bool changeModes(const HelperTree& tree, const ClientPath& target, mode_t mode, bool recursive, std::string* why);

// A link's target is acceptable in a copy when it is relative and, read from the folder the link
// is made in, stays inside the root.
bool linkStaysInside(const std::vector<std::string>& linkParts, const std::string& target);

// One end of a copy or move: the folder's descriptor, the item's name and its Mac components.
struct ItemAt {
    int folder = -1;
    std::string name;
    std::vector<std::string> parts;
};

struct CopyOptions {
    bool recursive = true;  // folders are copied with everything in them
    bool overwrite = false; // an existing file is replaced, an existing folder (the user's own) merged into
    bool preserveTimes = false;
    // The copied item's own final mode (not that of what is in it); none: as the copy brings it.
    std::optional<mode_t> finalMode;
};

// Copies the item (a file, a folder, a link inside the root) to the destination, every new item
// made beneath a descriptor of its folder. Made closed (mac/ClosedCopy.h): each file 0600 and each
// folder 0700 until it is whole, then the source's mode; a folder merged into is closed while the copy
// goes into it and then keeps its own mode, and an existing file (the user's own) is replaced by a new one
// renamed over it, never written into; both keep their own modes unless times are preserved. False with why.
bool copyItem(const HelperTree& tree, const ItemAt& from, const ItemAt& to, const CopyOptions& options,
              std::string* why);

// When copying the source item to the destination brings the Wi-Fi tool of a bundle whose code
// signature verifies to a place the helper runs a Wi-Fi tool from, the digest it is signed with.
std::optional<std::string> signedToolFor(int fromFolder, const std::string& fromName, int toFolder,
                                         const std::string& toName);

// Whether moving the item brings nothing but signed Wi-Fi tools to the places the helper runs one
// from (SignedTool.h), looked at item by item through the whole tree; false with why otherwise.
bool movesOnlySignedTools(const ItemAt& from, const ItemAt& to, std::string* why);

// The built-in tools the helper runs for the client in place of the host's: their arguments, the
// working folder's Mac path (for relative operands), and what the run printed and answered.
struct ToolResult {
    int exitStatus = 0;
    std::string standardOut;
    std::string standardError;
};
// A refused call of a tool: exit status 64 and "<tool>: <why>" on standard error.
ToolResult usage(const char* tool, const std::string& why);
ToolResult runCopyTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder);
ToolResult runMoveTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder);
// Who unpacks: the helper keeps the places it runs a Wi-Fi tool from to itself; the user's own unzip
// (UnzipMain.cpp) writes only where the user could anyway, and unpacks bundles with their tools.
enum class UnzipAs { Helper, User };
ToolResult runUnzipTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder,
                        UnzipAs as = UnzipAs::Helper);
// chmod [-R] MODE PATH...: octal digits, or one symbolic clause ("u+x", "go-w", "a=r") without -R.
ToolResult runChmodTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder);
// chown [-R] OWNER[:GROUP] PATH...: the simulated Mac keeps no owners of its own (the root's files
// belong to whoever runs the simulation), so the tool checks the names and that every item can be
// reached, and changes nothing.
ToolResult runChownTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder);
// rm [-r|-R] [-f] PATH...: a folder only with -r; a missing item is no failure with -f.
ToolResult runRemoveTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder);
// touch PATH...: the item's times set to now (a link's own), or an empty file made.
ToolResult runTouchTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder);

} // namespace helper
