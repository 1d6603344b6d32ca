#include "mac/PlatformRoot.h"

#include "mac/ConfinedTree.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

namespace mac {

namespace fs = std::filesystem;

namespace {

// The root as this process knows it. Never destroyed: everything the process does goes through the root,
// up to the last object its exit destroys.
struct RootState {
    std::mutex lock;
    fs::path root;
    // The root with its symbolic links resolved, for the root it was resolved from.
    fs::path resolvedFrom;
    fs::path resolvedRoot;
};

RootState& rootState() {
    static auto* state = new RootState;
    return *state;
}

fs::path defaultRoot() {
    if (const char* env = std::getenv("RS_PLATFORM_ROOT"); env && *env)
        return fs::path(env);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return fs::path(data) / "router-setup" / "root";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "router-setup" / "root";
    return fs::temp_directory_path() / "router-setup-root";
}

bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty())
            continue;
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

constexpr int kMaxLinksPerLookup = 40; // as the kernel allows in one lookup

enum class Resolution { Resolved, Loop };

// Resolves the symbolic links of `pending` (components of a host path below `resolved`, which holds no
// link) the way a lookup would: each component is looked at with lstat and read only when it is a link,
// so an ordinary component costs one call and no failing readlink. The part from the first missing
// component on is kept as written, ".." included.
Resolution resolveLinks(std::string& resolved, std::deque<std::string> pending) {
    int links = 0;
    auto up = [&] {
        auto slash = resolved.rfind('/');
        resolved.erase(slash == 0 ? 1 : slash);
    };
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            up();
            continue;
        }
        std::string candidate = resolved == "/" ? "/" + part : resolved + "/" + part;
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0) {
            // Missing (or not reachable): the rest is only a name.
            resolved = std::move(candidate);
            for (auto& rest : pending) {
                if (rest.empty() || rest == ".")
                    continue;
                if (rest == "..")
                    up();
                else
                    resolved += "/" + rest;
            }
            return Resolution::Resolved;
        }
        if (!S_ISLNK(info.st_mode)) {
            resolved = std::move(candidate);
            continue;
        }
        if (++links > kMaxLinksPerLookup)
            return Resolution::Loop;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        ssize_t length = ::readlink(candidate.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size())
            return Resolution::Loop; // changed under us; treat as unresolvable
        target.resize(static_cast<std::size_t>(length));
        if (!target.empty() && target.front() == '/')
            resolved.assign(1, '/');
        std::size_t at = 0;
        std::deque<std::string> parts;
        while (at <= target.size()) {
            auto slash = target.find('/', at);
            if (slash == std::string::npos)
                slash = target.size();
            parts.emplace_back(target.substr(at, slash - at));
            at = slash + 1;
        }
        pending.insert(pending.begin(), parts.begin(), parts.end());
    }
    return Resolution::Resolved;
}

// The common case in one call: a path beneath the resolved root with no link on it at all cannot leave the root,
// and neither can one whose first missing component comes before any link (the rest is only names: the
// components hold no ".."). True when the kernel says so; false when a link is on the way or the kernel cannot
// tell, and the links are then followed one by one.
bool linkFreeBeneath(const std::string& realRoot, const std::vector<std::string>& parts) {
    if (!ConfinedTree::kernelResolves())
        return false;
    std::string path = realRoot;
    for (const std::string& part : parts) {
        if (path.empty() || path.back() != '/')
            path += '/';
        path += part;
    }
    if (ConfinedTree::openWithKernel(AT_FDCWD, path, O_PATH, 0, RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS))
        return true;
    // A symbolic link anywhere on the way is ELOOP; a missing component or a file used as a folder, met before any
    // link, leaves the rest as names.
    return errno == ENOENT || errno == ENOTDIR;
}

std::deque<std::string> componentsOf(const fs::path& path) {
    std::deque<std::string> parts;
    for (const auto& part : path.relative_path())
        parts.push_back(part.string());
    return parts;
}

// The root as it really is on disk, resolved once for each root.
fs::path resolvedRoot(const fs::path& root) {
    RootState& state = rootState();
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.resolvedFrom != root || state.resolvedRoot.empty()) {
        std::string resolved = "/";
        state.resolvedRoot =
            resolveLinks(resolved, componentsOf(root)) == Resolution::Resolved ? fs::path(resolved) : root;
        state.resolvedFrom = root;
    }
    return state.resolvedRoot;
}
} // namespace

fs::path PlatformRoot::path() {
    RootState& state = rootState();
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.root.empty())
        state.root = fs::absolute(defaultRoot()).lexically_normal();
    return state.root;
}

void PlatformRoot::setPath(const fs::path& hostPath) {
    RootState& state = rootState();
    std::lock_guard<std::mutex> lock(state.lock);
    state.root = hostPath.empty() ? fs::path() : fs::absolute(hostPath).lexically_normal();
}

std::optional<fs::path> PlatformRoot::tryMap(std::string_view macPath, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<fs::path> {
        if (error)
            *error = "refused path \"" + std::string(macPath) + "\": " + why;
        return std::nullopt;
    };
    std::string why;
    auto parts = ConfinedTree::components(macPath, &why);
    if (!parts)
        return fail(why);

    const fs::path root = path();
    fs::path result = root;
    for (const auto& p : *parts)
        result /= p;

    // A symbolic link inside the root could still point outside it: follow the links below the root
    // and check that the path stays inside.
    const fs::path realRoot = resolvedRoot(root);
    std::string resolved = realRoot.string();
    if (linkFreeBeneath(resolved, *parts))
        return result;
    // A loop cannot be followed by anyone, so it leads nowhere outside either.
    if (resolveLinks(resolved, std::deque<std::string>(parts->begin(), parts->end())) == Resolution::Resolved &&
        !isWithin(fs::path(resolved), realRoot))
        return fail("leaves the platform root through a symbolic link");
    return result;
}

fs::path PlatformRoot::map(std::string_view macPath) {
    std::string error;
    auto mapped = tryMap(macPath, &error);
    if (!mapped)
        throw PathError(error);
    return *mapped;
}

std::string PlatformRoot::macPathOf(const fs::path& hostPath) {
    const fs::path root = path();
    fs::path normal = fs::absolute(hostPath).lexically_normal();
    if (!isWithin(normal, root))
        throw PathError("host path \"" + hostPath.string() + "\" is outside the platform root");
    fs::path rel = normal.lexically_relative(root);
    std::string s = rel.generic_string();
    if (s == ".")
        s.clear();
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    return "/" + s;
}

fs::path PlatformRoot::stateFolder() {
    return path() / ".sim";
}

bool PlatformRoot::makePrivateFolders(const fs::path& folder) {
    fs::path current;
    for (const auto& part : folder) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

std::string appendPathComponent(const std::string& base, const std::string& component) {
    if (base.empty())
        return component;
    if (component.empty())
        return base;
    std::string b = base;
    while (b.size() > 1 && b.back() == '/')
        b.pop_back();
    std::size_t start = 0;
    while (start < component.size() && component[start] == '/')
        ++start;
    return (b == "/" ? b : b + "/") + component.substr(start);
}

std::string lastPathComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos || p == "/" ? p : p.substr(slash + 1);
}

std::string deletingLastPathComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : p.substr(0, slash);
}

std::string pathExtension(const std::string& path) {
    std::string last = lastPathComponent(path);
    auto dot = last.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : last.substr(dot + 1);
}

std::string deletingPathExtension(const std::string& path) {
    std::string ext = pathExtension(path);
    return ext.empty() ? path : path.substr(0, path.size() - ext.size() - 1);
}

} // namespace mac
