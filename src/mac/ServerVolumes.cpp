/*
 * Mounts file-server shares by recording them in the "Servers" world-state document and making a
 * folder for each new one under "/Volumes". A request is parsed on the caller's thread, where the
 * password is reduced to its digest, and the mount itself runs later on the given loop. There the
 * request is checked against the document, and an existing mount of the same host and share is
 * reused before a new folder and reference number are made. The operation handle ties the two
 * halves together: it is taken before the work is queued and given back just before the callback.
 */
#include "mac/ServerVolumes.h"

#include "mac/ConfinedTree.h"
#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "mac/UrlParts.h"
#include "mac/WorldState.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

namespace mac {

namespace {

// Also the set a host accepts when its entry has no "Schemes", since requestFor lets no other
// scheme through.
constexpr const char* kMountableSchemes[] = {"afp", "smb", "nfs", "ftp"};
constexpr VolumeRefNum kFirstServerVolume = -100;
constexpr int kVolumeNameTries = 100;

struct MountRequest {
    std::string url; // without user or password
    std::string scheme;
    std::string host;
    std::string share;
    std::string user;
    std::string passwordDigest;
};

std::optional<MountRequest> requestFor(const std::string& url, const std::string& user, const std::string& password) {
    auto parts = parseUrl(url);
    if (!parts || std::find(std::begin(kMountableSchemes), std::end(kMountableSchemes), parts->scheme) ==
                      std::end(kMountableSchemes))
        return std::nullopt;
    // The leading slash and any trailing ones go, so "/Public" and "/Public/" both give "Public"
    // and find the same share entry and mount record.
    std::string share = parts->path.substr(1);
    while (!share.empty() && share.back() == '/')
        share.pop_back();
    if (parts->host.empty() || share.empty())
        return std::nullopt;
    MountRequest request;
    request.scheme = parts->scheme;
    request.host = parts->host;
    request.share = share;
    request.url = parts->scheme + "://" + parts->host + "/" + share;
    // A user name passed by the caller wins over one written in the URL.
    request.user = user.empty() ? parts->user : user;
    request.passwordDigest = serverPasswordDigest(password);
    return request;
}

// The status of the request against the reachable servers.
OSStatus admit(const Value& servers, const MountRequest& request) {
    // Called both on a snapshot and on the document being updated, so it only reads.
    const Value& host = servers["Hosts"][request.host];
    if (!host.isDictionary())
        return kNoServerErr;
    if (host.contains("Schemes")) {
        const auto& schemes = host["Schemes"].arrayValue();
        if (std::none_of(schemes.begin(), schemes.end(),
                         [&](const Value& s) { return s.asString() == request.scheme; }))
            return kNoServerErr;
    }
    const Value& share = host["Shares"][request.share];
    if (!share.isDictionary())
        return kFileNotFoundErr;
    // Guest shares are answered before the user check, so a wrong name or password does not matter
    // for them.
    if (share["Guest"].asBool())
        return kNoErr;
    const Value& digest = share["Users"][request.user];
    if (request.user.empty() || !digest.isString() || digest.string() != request.passwordDigest)
        return kUserNotAuthErr;
    return kNoErr;
}

// Makes "/Volumes/<name>" (or "<name>-<n>") inside the root; its Mac path, none on failure.
std::optional<std::string> makeVolumeFolder(const std::string& name) {
    // The name becomes one path component, and four bytes are held back for a suffix: the longest
    // one, "-99", takes three.
    if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX - 4)
        return std::nullopt;
    ConfinedTree tree(PlatformRoot::path());
    FileDescriptor volumes = tree.valid() ? tree.makeFolders({"Volumes"}) : FileDescriptor();
    if (!volumes)
        return std::nullopt;
    // mkdirat both tests and claims the name in one step. With "Media" and "Media-1" present, the
    // third try makes "Media-2"; any error but EEXIST ends the search.
    for (int n = 0; n < kVolumeNameTries; ++n) {
        const std::string candidate = n == 0 ? name : name + "-" + std::to_string(n);
        if (::mkdirat(volumes.get(), candidate.c_str(), 0755) == 0)
            return "/Volumes/" + candidate;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// Runs on the loop: mounts the share (or finds it mounted) and records it. The status and volume.
std::pair<OSStatus, VolumeRefNum> mount(const MountRequest& request) {
    // A refused request is answered from this snapshot, without starting an update of the
    // document.
    std::pair<OSStatus, VolumeRefNum> outcome{admit(WorldState::read(kServersDocument), request), 0};
    if (outcome.first != kNoErr)
        return outcome;
    WorldState::update(kServersDocument, [&](Value& servers) {
        // Checked again because the document may have changed since the snapshot was read.
        outcome.first = admit(servers, request);
        if (outcome.first != kNoErr)
            return;
        // New numbers count downwards from -100, one below the lowest in use: with -100 and -101
        // mounted, the next is -102. Gaps are not filled. SHRT_MIN is kept as the sign that the
        // range is used up, so the lowest number handed out is -32767.
        VolumeRefNum next = kFirstServerVolume;
        for (const Value& mounted : servers["Mounted"].arrayValue()) {
            const auto refNum = static_cast<VolumeRefNum>(mounted["RefNum"].asInteger());
            if (mounted["Host"].asString() == request.host && mounted["Share"].asString() == request.share) {
                outcome.second = refNum;
                return;
            }
            next = std::min<VolumeRefNum>(next, static_cast<VolumeRefNum>(refNum - 1));
        }
        // For "Media/Films" this is "Films"; without a slash rfind gives npos, and npos + 1 wraps
        // to 0, which keeps the whole share.
        const std::string name = request.share.substr(request.share.rfind('/') + 1);
        auto volume = makeVolumeFolder(name);
        if (!volume || next == SHRT_MIN) {
            outcome.first = kIoErr;
            return;
        }
        Value record = Value::dictionary({{"URL", request.url},
                                          {"Host", request.host},
                                          {"Share", request.share},
                                          {"Volume", *volume},
                                          {"RefNum", int(next)}});
        if (!request.user.empty())
            record.set("User", request.user);
        servers.mutableDictionary()["Mounted"].append(std::move(record));
        outcome.second = next;
    });
    return outcome;
}

} // namespace

std::shared_ptr<VolumeOperation> VolumeOperation::create() {
    return std::make_shared<VolumeOperation>();
}

// The exchange lets just one of several concurrent callers turn busy_ from false to true; each
// successful begin() needs one end().
bool VolumeOperation::begin() {
    bool idle = false;
    return !disposed_ && busy_.compare_exchange_strong(idle, true);
}

OSStatus mountServerVolumeAsync(const std::string& url, const std::string& user, const std::string& password,
                                const std::shared_ptr<VolumeOperation>& operation, void* context,
                                VolumeMountCallback callback, MainLoop& loop, const std::string& mode) {
    auto request = requestFor(url, user, password);
    // begin() stands last so that a request refused for another reason leaves the operation free.
    if (!request || !operation || !callback || !operation->begin())
        return kParamErr;
    auto work = [request = std::move(*request), operation, context, callback = std::move(callback)] {
        const auto [status, volume] = mount(request);
        // Given back before the callback, so the callback can start another mount with the same
        // operation. Disposal only silences the callback; the mount stays recorded.
        operation->end();
        if (!operation->isDisposed())
            callback(*operation, context, status, status == kNoErr ? volume : 0);
    };
    if (!loop.perform(std::move(work), /*waitUntilDone=*/false, {mode})) {
        // The work will not run, so its end() has to happen here or the operation would stay busy.
        operation->end();
        return kParamErr;
    }
    return kNoErr;
}

std::string serverPasswordDigest(const std::string& password) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(password.data(), password.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    static const char hex[] = "0123456789abcdef";
    std::string text;
    // High half first: the byte 0xAF becomes "af". Stored digests must be lower case too, as admit
    // compares the text exactly.
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    OPENSSL_cleanse(digest, sizeof digest);
    return text;
}

} // namespace mac
