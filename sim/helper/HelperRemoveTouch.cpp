// The helper's own rm and touch: every operand is reached beneath a descriptor of the root, links are
// removed or touched themselves and never followed, and the state folder and the stand-in tools'
// paths stay untouched.

#include "HelperFileOps.h"

#include "mac/ClosedCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace helper {

namespace {

// Runs rm and touch for the client, one operand after another. Each operand is resolved, placed
// beneath the root, checked with mayChange and then changed by folder descriptor and name. An
// operand that fails goes through failOperand, which adds a line to standardError and sets status
// 1, and the loop moves on to the next one. A wrong option or an empty list ends in usage instead,
// which rm settles before it removes anything.
void failOperand(ToolResult& result, const char* tool, const std::string& path, const std::string& why) {
    result.exitStatus = 1;
    result.standardError += std::string(tool) + ": " + path + ": " + why + "\n";
}

} // namespace

ToolResult runRemoveTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder) {
    bool recursive = false, force = false, operandsOnly = false;
    std::vector<std::string> operands;
    // All arguments are read before anything is removed, so a flag counts even after the paths:
    // "folder -r" works like "-r folder". After "--" everything is a path, and so is a lone "-" at
    // any point.
    for (const std::string& argument : arguments) {
        if (!operandsOnly && argument == "--") {
            operandsOnly = true;
        } else if (!operandsOnly && argument.size() > 1 && argument[0] == '-') {
            // Flags may be joined: "-rf" sets both, and "-rx" is refused because of the x.
            for (char flag : argument.substr(1)) {
                if (flag == 'r' || flag == 'R')
                    recursive = true;
                else if (flag == 'f')
                    force = true;
                else
                    return usage("rm", std::string("option -") + flag + " is not allowed");
            }
        } else {
            operands.push_back(argument);
        }
    }
    // With -f an empty list is no error: the loop has nothing to do and the status stays that of a
    // fresh result.
    if (operands.empty() && !force)
        return usage("rm", "at least one path is needed");
    ToolResult result;
    HelperTree tree;
    for (const std::string& operand : operands) {
        std::string why;
        auto path = clientOperand(operand, macFolder, &why);
        if (!path) {
            failOperand(result, "rm", operand, why);
            continue;
        }
        auto where = tree.place(*path, false, &why);
        // Saved at once, because later calls may overwrite errno before it is compared with
        // ENOENT.
        const int placeError = where ? 0 : errno;
        struct stat st {};
        // When place failed, where is empty and fstatat is not reached. A dangling link counts as
        // existing and can be removed.
        const bool exists = where && ::fstatat(where->folder.get(), where->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists) {
            // A missing item (or a missing folder on its way) is no failure with -f.
            if (!force || (!where && placeError != ENOENT))
                failOperand(result, "rm", path->mac, where ? "No such file or directory" : why);
            continue;
        }
        // The entry was examined without following links, so a link to a folder is no folder here
        // and goes without -r.
        if (S_ISDIR(st.st_mode) && !recursive) {
            failOperand(result, "rm", path->mac, "is a directory");
            continue;
        }
        // Asked only for items that exist, so with -f a missing item stays silent even under a
        // name mayChange would refuse.
        if (!tree.mayChange(where->folder.get(), where->name, path->mac, &why)) {
            failOperand(result, "rm", path->mac, why);
            continue;
        }
        if (!mac::removeTreeAt(where->folder.get(), where->name))
            failOperand(result, "rm", path->mac, std::strerror(errno));
    }
    return result;
}

ToolResult runTouchTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder) {
    if (arguments.empty())
        return usage("touch", "at least one path is needed");
    ToolResult result;
    HelperTree tree;
    for (const std::string& operand : arguments) {
        // No option is known, not even "--", so a name that starts with a dash must be written
        // with a folder before it.
        if (!operand.empty() && operand[0] == '-')
            return usage("touch", "option " + operand + " is not allowed");
        std::string why;
        auto path = clientOperand(operand, macFolder, &why);
        if (!path) {
            failOperand(result, "touch", operand, why);
            continue;
        }
        auto where = tree.place(*path, false, &why);
        if (!where) {
            failOperand(result, "touch", path->mac, why);
            continue;
        }
        // Asked before the look at the item, unlike in rm, since touch may also create the name.
        if (!tree.mayChange(where->folder.get(), where->name, path->mac, &why)) {
            failOperand(result, "touch", path->mac, why);
            continue;
        }
        struct stat st {};
        if (::fstatat(where->folder.get(), where->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // A null time pointer sets both access and modification time to now, and the flag
            // makes that apply to a link itself.
            if (::utimensat(where->folder.get(), where->name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) != 0)
                failOperand(result, "touch", path->mac, std::strerror(errno));
            continue;
        }
        // Made closed like every file the helper makes; empty, it is whole at once and takes its mode.
        mac::FileDescriptor made(::openat(where->folder.get(), where->name.c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mac::kCreatedFileMode));
        // O_EXCL makes the open fail if the name has appeared since the check above, and that is
        // reported. The fchmod sets the usual mode of a new file, less the umask: with 027, 0644
        // becomes 0640.
        if (!made || ::fchmod(made.get(), 0644 & ~mac::currentUmask()) != 0)
            failOperand(result, "touch", path->mac, std::strerror(errno));
    }
    return result;
}

} // namespace helper
