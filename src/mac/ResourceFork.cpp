/*
 * Stores resource forks as property-list sidecars and ties each to its item by a random token.
 * Creating a file writes the token to the item's extended attribute and then, with an empty
 * resource list, to the sidecar; reading accepts the sidecar only when the two tokens agree. An
 * open ResourceFile works on a copy of the resources in memory: additions change that copy alone,
 * and the first close writes the whole fork back under the token read at opening.
 */
#include "mac/ResourceFork.h"

#include "mac/PlatformRoot.h"

#include <sys/xattr.h>

#include <climits>
#include <cstdint>
#include <random>
#include <system_error>

namespace mac {

namespace {

namespace fs = std::filesystem;

// The sidecar of a normalised Mac path.
fs::path sidecarOf(const std::string& macPath) {
    // "/Users/a" becomes "ResourceForks/Users/a/..namedfork/rsrc". The leading slash has to go,
    // since appending an absolute path to an fs::path replaces what was there. For "/" nothing is
    // appended.
    fs::path sidecar = PlatformRoot::stateFolder() / "ResourceForks";
    if (macPath.size() > 1)
        sidecar /= macPath.substr(1);
    return sidecar / "..namedfork" / "rsrc";
}

// Sidecars live in the state folder, whose folders are the simulation's alone.
bool writeSidecar(const fs::path& sidecar, const Value& fork) {
    return PlatformRoot::makePrivateFolders(sidecar.parent_path()) &&
           writePlistFile(sidecar, fork, PlistFormat::Binary);
}

// Takes the highest byte first, so 0x616C6973 gives "alis"; typeOf() is the inverse.
std::string typeText(std::uint32_t type) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>(type >> (8 * (3 - i)));
    return text;
}

std::optional<std::uint32_t> typeOf(const std::string& text) {
    if (text.size() != 4)
        return std::nullopt;
    std::uint32_t type = 0;
    // Through unsigned char, because a negative char would be sign-extended and overwrite the
    // bytes already shifted in.
    for (char c : text)
        type = type << 8 | static_cast<unsigned char>(c);
    return type;
}

// The token that ties an item to its sidecar, kept in the item's extended attribute: a fork left
// behind by a removed item is not the fork of a new item at the same path (whose inode may well be
// the old one's).
constexpr const char* kForkTokenAttribute = "user.mac.resourcefork";

std::optional<std::string> tokenOf(const std::string& macPath) {
    auto host = PlatformRoot::tryMap(macPath);
    char token[64];
    // The value is not NUL-terminated, so its length comes from n. An attribute longer than the
    // buffer makes the call fail, which counts as having no token, as does an empty one.
    ssize_t n = host ? ::getxattr(host->c_str(), kForkTokenAttribute, token, sizeof token) : -1;
    if (n <= 0)
        return std::nullopt;
    return std::string(token, static_cast<std::size_t>(n));
}

std::optional<std::string> newTokenFor(const std::string& macPath) {
    static const char hex[] = "0123456789abcdef";
    std::random_device random;
    std::string token;
    for (int i = 0; i < 32; ++i)
        token += hex[random() & 0xF];
    auto host = PlatformRoot::tryMap(macPath);
    // Flags of 0 create the attribute or replace an existing one. The item must exist by now, as
    // the attribute is set on it.
    if (!host || ::setxattr(host->c_str(), kForkTokenAttribute, token.data(), token.size(), 0) != 0)
        return std::nullopt;
    return token;
}

Value encode(const std::vector<Resource>& resources, const std::string& token) {
    Value list(Array{});
    for (const auto& r : resources) {
        Value entry = Value::dictionary({{"Type", typeText(r.type)}, {"ID", static_cast<int>(r.id)}, {"Data", r.data}});
        // Name is left out when there is none, so that decode() can tell a nameless resource from
        // one with an empty name.
        if (r.name)
            entry.set("Name", *r.name);
        list.append(std::move(entry));
    }
    return Value::dictionary({{"Item", token}, {"Resources", list}});
}

// All or nothing: one entry with a bad type, ID or data makes the whole fork unreadable, rather
// than dropping that resource silently.
std::optional<std::vector<Resource>> decode(const Value& fork) {
    if (!fork["Resources"].isArray())
        return std::nullopt;
    std::vector<Resource> resources;
    for (const auto& entry : fork["Resources"].arrayValue()) {
        auto type = typeOf(entry["Type"].asString());
        // A missing ID reads as INT64_MIN, which the range check below rejects; an ID of 40000 is
        // rejected too, before the cast to 16 bits could wrap it.
        const std::int64_t id = entry["ID"].asInteger(INT64_MIN);
        if (!type || id < INT16_MIN || id > INT16_MAX || !entry["Data"].isData())
            return std::nullopt;
        Resource r;
        r.type = *type;
        r.id = static_cast<std::int16_t>(id);
        if (entry["Name"].isString())
            r.name = entry["Name"].string();
        r.data = entry["Data"].data();
        resources.push_back(std::move(r));
    }
    return resources;
}

// The fork of an existing item, when its sidecar belongs to it.
std::optional<std::vector<Resource>> readFork(const FileReference& item) {
    const fs::path sidecar = sidecarOf(item.path());
    auto token = tokenOf(item.path());
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link in the sidecar's place is not taken
    // for a fork.
    if (!token || !fs::is_regular_file(fs::symlink_status(sidecar, ec)))
        return std::nullopt;
    auto fork = readPlistFile(sidecar);
    if (!fork || (*fork)["Item"].asString() != *token)
        return std::nullopt;
    return decode(*fork);
}

} // namespace

OSStatus createResourceFile(const std::string& folderMacPath, const std::string& name, const FinderInfo& info,
                            FileReference* made) {
    std::string path;
    const OSStatus status = createFile(folderMacPath, name, info, &path);
    if (status != kNoErr)
        return status;
    // The order matters: the token needs the file createFile has just made, and the sidecar needs
    // the token. Writing the sidecar is what replaces a fork left at this path.
    auto item = FileReference::forPath(path);
    auto token = item ? newTokenFor(item->path()) : std::nullopt;
    if (!token || !writeSidecar(sidecarOf(item->path()), encode({}, *token)))
        return kIoErr;
    if (made)
        *made = *item;
    return kNoErr;
}

std::optional<std::vector<Resource>> readResourceFork(const std::string& macPath) {
    auto item = FileReference::forPath(macPath);
    return item ? readFork(*item) : std::nullopt;
}

std::unique_ptr<ResourceFile> ResourceFile::open(const FileReference& item, bool writePermission, OSStatus* status) {
    auto current = item.isValid() ? FileReference::forPath(item.path()) : std::nullopt;
    std::optional<std::vector<Resource>> resources;
    std::optional<std::string> token;
    if (current) {
        resources = readFork(*current);
        // Kept for close(), which must write the same token back or the item would no longer own
        // its fork.
        token = tokenOf(current->path());
    }
    if (status)
        *status = resources && token ? kNoErr : kResFileNotOpenErr;
    if (!resources || !token)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<ResourceFile>(
        new ResourceFile(sidecarOf(current->path()), *token, std::move(*resources), writePermission));
}

OSStatus ResourceFile::add(Resource resource) {
    // A closed file refuses additions, since nothing would save them any more.
    if (!writable_ || closed_)
        return kResAddErr;
    for (const auto& r : resources_)
        if (r.type == resource.type && r.id == resource.id)
            return kResAddErr;
    resources_.push_back(std::move(resource));
    changed_ = true;
    return kNoErr;
}

OSStatus ResourceFile::close() {
    if (closed_)
        return kNoErr;
    closed_ = true;
    // An unchanged fork is not rewritten, even when it was opened with write permission.
    if (!changed_)
        return kNoErr;
    return writeSidecar(sidecar_, encode(resources_, token_)) ? kNoErr : kIoErr;
}

} // namespace mac
