#include "mac/PlatformRoot.h"

#include "mac/ConfinedTree.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace mac {

namespace fs = std::filesystem;

namespace {
std::mutex gRootLock;
fs::path gRoot;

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
} // namespace

fs::path PlatformRoot::path() {
    std::lock_guard<std::mutex> lock(gRootLock);
    if (gRoot.empty())
        gRoot = fs::absolute(defaultRoot()).lexically_normal();
    return gRoot;
}

void PlatformRoot::setPath(const fs::path& hostPath) {
    std::lock_guard<std::mutex> lock(gRootLock);
    gRoot = hostPath.empty() ? fs::path() : fs::absolute(hostPath).lexically_normal();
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

    // A symbolic link inside the root could still point outside it: resolve the deepest part
    // that exists and check it stays inside.
    std::error_code ec;
    fs::path existing = result;
    while (!existing.empty() && existing != root && !fs::exists(fs::symlink_status(existing, ec)))
        existing = existing.parent_path();
    if (fs::exists(existing, ec)) {
        fs::path realRoot = fs::weakly_canonical(root, ec);
        fs::path realExisting = fs::weakly_canonical(existing, ec);
        if (!ec && !isWithin(realExisting, realRoot))
            return fail("leaves the platform root through a symbolic link");
    }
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
