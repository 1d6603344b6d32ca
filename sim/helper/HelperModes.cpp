// The built-in chmod and chown the helper runs for the client in place of the host's: every item
// reached beneath a descriptor of the root (HelperTree.h), links skipped in a recursive change.

#include "HelperFileOps.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <regex>

namespace helper {

using mac::FileDescriptor;

// Runs chmod and chown for the client from a plain argument list. parseModeOperands splits the
// list and resolves every path, the tool then checks the mode or owner, and only after that does
// it open a HelperTree and go through the paths. A wrong command line ends in usage with status 64
// before any item is changed. A path that fails later adds its line to standardError and sets
// status 1, and the remaining paths still get their turn. The chown tool changes no owner: it
// checks the owner's form and that each path can be opened.
ToolResult usage(const char* tool, const std::string& why) {
    ToolResult result;
    result.exitStatus = 64;
    result.standardError = std::string(tool) + ": " + why + "\n";
    return result;
}

namespace {

struct ModeOperands {
    bool recursive = false;
    std::string spec; // the mode or the owner
    std::vector<ClientPath> paths;
};

// [-R] SPEC PATH...
std::optional<ModeOperands> parseModeOperands(const char* tool, const std::vector<std::string>& arguments,
                                              const std::optional<std::string>& macFolder, ToolResult* result) {
    ModeOperands out;
    std::size_t i = 0;
    // Options end at the first argument without a dash, at a lone "-" or at "--". A symbolic mode
    // such as "-w" therefore needs "--" before it, or it is refused as an option.
    for (; i < arguments.size() && arguments[i].size() > 1 && arguments[i][0] == '-' && arguments[i] != "--"; ++i) {
        if (arguments[i] != "-R") {
            *result = usage(tool, "option " + arguments[i] + " is not allowed");
            return std::nullopt;
        }
        out.recursive = true;
    }
    if (i < arguments.size() && arguments[i] == "--")
        ++i;
    // Two arguments must remain: for "-R 755" i is 1 and the size 2, which is less than 3, so the
    // path is missing.
    if (arguments.size() < i + 2) {
        *result = usage(tool, "a mode or owner and at least one path are needed");
        return std::nullopt;
    }
    out.spec = arguments[i++];
    for (; i < arguments.size(); ++i) {
        std::string why;
        // One path that cannot be resolved refuses the whole command, so none of the others is
        // changed either.
        auto path = clientOperand(arguments[i], macFolder, &why);
        if (!path) {
            *result = usage(tool, why);
            return std::nullopt;
        }
        out.paths.push_back(std::move(*path));
    }
    return out;
}

// Octal permission digits (at most four, no set-id or sticky bits).
std::optional<mode_t> octalMode(const std::string& spec) {
    if (spec.empty() || spec.size() > 4)
        return std::nullopt;
    mode_t mode = 0;
    for (char c : spec) {
        if (c < '0' || c > '7')
            return std::nullopt;
        // For "755" the value goes 7, 7*8+5 = 61, 61*8+5 = 493, which is 0755.
        mode = mode * 8 + static_cast<mode_t>(c - '0');
    }
    // Four digits can reach 07777, so "0755" passes and "4755" is refused here.
    if (mode & ~static_cast<mode_t>(0777))
        return std::nullopt;
    return mode;
}

// One symbolic clause: who ("ugoa", none meaning all), an operator and the permissions ("rwx").
struct SymbolicMode {
    mode_t who = 0;
    char op = '+';
    mode_t bits = 0;

    mode_t applyTo(mode_t mode) const {
        // who holds all the bits of the chosen classes and bits the permission in all three
        // classes; their overlap is what the clause means. "g+w" gives 0070 & 0222 = 0020, which
        // turns 0644 into 0664.
        const mode_t mask = who & bits;
        if (op == '+')
            return mode | mask;
        if (op == '-')
            return mode & ~mask;
        // With "=" the chosen classes are cleared first: "u=r" on 0755 leaves 0055 and adds 0400,
        // giving 0455.
        return (mode & ~who) | mask;
    }
};

std::optional<SymbolicMode> symbolicMode(const std::string& spec) {
    // Exactly one clause is accepted, so a comma list such as "u+x,g-w" does not match. The
    // permissions may be empty: "go=" clears both classes.
    static const std::regex kClause("([ugoa]*)([-+=])([rwx]*)");
    std::smatch m;
    if (!std::regex_match(spec, m, kClause))
        return std::nullopt;
    SymbolicMode out;
    out.op = m[2].str()[0];
    for (char c : m[1].str())
        out.who |= c == 'u' ? 0700 : c == 'g' ? 0070 : c == 'o' ? 0007 : 0777;
    // A clause without a class means all three, and the umask plays no part, unlike in the usual
    // chmod.
    if (out.who == 0)
        out.who = 0777;
    for (char c : m[3].str())
        out.bits |= c == 'r' ? 0444 : c == 'w' ? 0222 : 0111;
    return out;
}

} // namespace

ToolResult runChmodTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder) {
    ToolResult result;
    auto operands = parseModeOperands("chmod", arguments, macFolder, &result);
    if (!operands)
        return result;
    const auto octal = octalMode(operands->spec);
    const auto symbolic = octal ? std::nullopt : symbolicMode(operands->spec);
    if (!octal && !symbolic)
        return usage("chmod", "invalid mode: " + operands->spec);
    // A symbolic mode depends on each item's present mode, while changeModes puts one fixed mode
    // on the whole tree.
    if (symbolic && operands->recursive)
        return usage("chmod", "a symbolic mode is taken only without -R");
    HelperTree tree;
    for (const ClientPath& path : operands->paths) {
        std::string why;
        bool ok = false;
        if (octal) {
            ok = changeModes(tree, path, *octal, operands->recursive, &why);
        } else {
            FileDescriptor item = tree.open(path, O_PATH, &why);
            struct stat st {};
            // Only the permission bits go into the calculation, so set-id and sticky bits are not
            // carried into the new mode.
            ok = item && ::fstat(item.get(), &st) == 0 && changeMode(item.get(), symbolic->applyTo(st.st_mode & 0777));
        }
        if (!ok) {
            result.exitStatus = 1;
            result.standardError += "chmod: " + path.mac + ": " + (why.empty() ? "cannot change the mode" : why) + "\n";
        }
    }
    return result;
}

ToolResult runChownTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder) {
    ToolResult result;
    auto operands = parseModeOperands("chown", arguments, macFolder, &result);
    if (!operands)
        return result;
    // Names only, with an optional group: "root" and "root:wheel" pass, "501" and ":wheel" do not.
    static const std::regex kOwner("[a-z_][a-z0-9_-]*(:[a-z_][a-z0-9_-]*)?");
    if (!std::regex_match(operands->spec, kOwner))
        return usage("chown", "invalid owner: " + operands->spec);
    HelperTree tree;
    for (const ClientPath& path : operands->paths) {
        std::string why;
        // The descriptor is a temporary and closes at once; opening it only proves that the path
        // can be reached.
        if (!tree.open(path, O_PATH, &why)) {
            result.exitStatus = 1;
            result.standardError += "chown: " + path.mac + ": " + (why.empty() ? "no such file or folder" : why) + "\n";
        }
    }
    return result;
}

} // namespace helper
