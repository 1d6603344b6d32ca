/*
 * Turns a bundle path into a sealed in-memory copy of its tool, and answers path and digest
 * questions about such tools. openSignedWifiTool walks to the tool by descriptors, takes the
 * expected digest from signedWifiToolDigest, hashes the bytes it read and hands that same buffer
 * to sealedImage. The path checks compare text, so they rely on resolvedPathOf having had the
 * kernel resolve the folders first. Failures come back as an empty result, with the reason in why
 * where a function takes one.
 */
#include "SignedTool.h"

#include "HelperCommands.h"
#include "HelperTree.h"

#include "mac/CodeSignature.h"
#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace helper {

namespace fs = std::filesystem;
using mac::FileDescriptor;

namespace {

// A Wi-Fi tool larger than this is no tool of ours.
constexpr std::size_t kMaxToolBytes = 64u << 20;
constexpr const char* kSignedToolEntry = "Contents/MacOS/DeruDediza";

// Identity, size and times stand in for the content. The change time is compared too because it
// still moves when a writer sets the modification time back.
bool unchangedSince(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The Mac path of a resolved host path inside the root.
std::optional<std::string> macPathOfResolved(const fs::path& resolved) {
    std::error_code ec;
    // The root is made canonical because the next step compares text: a link in its own path would
    // make resolved paths inside it look foreign.
    const fs::path root = fs::weakly_canonical(mac::PlatformRoot::path(), ec);
    if (ec)
        return std::nullopt;
    const fs::path relative = resolved.lexically_relative(root);
    // With root /srv/root, /srv/root/Apps/A.app gives "Apps/A.app" and is answered as
    // "/Apps/A.app", while /srv/other gives "../other" and is refused.
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    const std::string text = relative.generic_string();
    return text == "." ? std::string("/") : "/" + text;
}

// Reads the whole file from its start; nothing when it cannot be read or is too large.
std::optional<std::string> readWhole(int fd) {
    std::string bytes;
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        // pread leaves the descriptor's own offset alone, so every call starts at byte 0 whatever
        // was read before.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        offset += n;
        // Checked after each piece, so memory overshoots the limit by at most one 64 KiB buffer; a
        // file of exactly the limit is still accepted.
        if (bytes.size() > kMaxToolBytes)
            return std::nullopt;
    }
}

// The bytes in sealed memory, answered as a read-only descriptor (one that could still write would
// keep the kernel from running it).
FileDescriptor sealedImage(const std::string& bytes, std::string* why) {
    FileDescriptor memory(::memfd_create(kWifiToolName, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    bool ok = static_cast<bool>(memory);
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(memory.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, otherwise the loop would never end.
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    // Sealing comes after the last write, since F_SEAL_WRITE stops further ones; F_SEAL_SEAL then
    // fixes the set of seals.
    ok = ok && ::fchmod(memory.get(), 0500) == 0 &&
         ::fcntl(memory.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
    // Opening through the descriptor's path gives a separate read-only open file; a dup would
    // share the writable one.
    FileDescriptor image(ok ? ::open(mac::descriptorPath(memory.get()).c_str(), O_RDONLY | O_CLOEXEC) : -1);
    if (!image)
        *why = std::string("cannot hold the Wi-Fi tool: ") + std::strerror(errno);
    return image;
}

} // namespace

fs::path resolvedPathOf(int fd) {
    std::error_code ec;
    fs::path resolved = fs::read_symlink(mac::descriptorPath(fd), ec);
    return ec ? fs::path() : resolved;
}

// Only the folder is resolved. The name is appended as it stands, so the item need not exist, and
// a link there is not followed.
fs::path resolvedPathOf(int folderFd, const std::string& name) {
    const fs::path folder = resolvedPathOf(folderFd);
    return name.empty() || folder.empty() ? folder : folder / name;
}

// Looks at the path's text only, not at the disk. A folder called just ".app" does not match,
// because a leading dot starts no extension.
bool isWifiToolPlace(const fs::path& resolved) {
    const fs::path folder = resolved.parent_path();
    return resolved.filename() == kWifiToolName && folder.filename() == "MacOS" &&
           folder.parent_path().filename() == "Contents" && folder.parent_path().parent_path().extension() == ".app";
}

std::optional<std::string> contentDigest(int fd) {
    auto bytes = readWhole(fd);
    if (!bytes)
        return std::nullopt;
    ContentDigest digest;
    digest.add(bytes->data(), bytes->size());
    return digest.hex();
}

// Answers what the signature expects without reading the tool itself; the caller has to compare
// the real bytes with it.
std::optional<std::string> signedWifiToolDigest(const fs::path& resolved, std::string* why) {
    const fs::path folder = resolved.parent_path();
    if (resolved.filename() != kWifiToolName || folder.filename() != "MacOS" ||
        folder.parent_path().filename() != "Contents") {
        *why = "not the Wi-Fi tool of a bundle";
        return std::nullopt;
    }
    auto bundle = macPathOfResolved(folder.parent_path().parent_path());
    if (!bundle) {
        *why = "not inside the platform root";
        return std::nullopt;
    }
    mac::Value files;
    std::string signatureWhy;
    if (!mac::VerifyBundleSignature(*bundle, &signatureWhy, &files)) {
        *why = "the code signature of " + *bundle + " does not hold: " + signatureWhy;
        return std::nullopt;
    }
    const mac::Value digest = files[kSignedToolEntry];
    if (!digest.isString()) {
        *why = "the code signature of " + *bundle + " names no Wi-Fi tool";
        return std::nullopt;
    }
    return digest.string();
}

std::shared_ptr<SignedWifiTool> openSignedWifiTool(const std::string& bundleMacPath,
                                                   const std::shared_ptr<SignedWifiTool>& kept, std::string* why) {
    const std::string shown = bundleMacPath + "/" + kSignedToolEntry;
    auto bundlePath = clientPath(mac::Value(bundleMacPath), why);
    if (!bundlePath)
        return nullptr;
    HelperTree tree;
    FileDescriptor bundle = tree.open(*bundlePath, O_PATH | O_DIRECTORY, why);
    // Each open depends on the one before, so a failed step passes -1 down to the single check
    // after the fstat.
    FileDescriptor contents(bundle ? ::openat(bundle.get(), "Contents", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                   : -1);
    FileDescriptor folder(contents ? ::openat(contents.get(), "MacOS", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                   : -1);
    FileDescriptor tool(folder ? ::openat(folder.get(), kWifiToolName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1);
    struct stat st {};
    if (!tool || ::fstat(tool.get(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & 0111)) {
        *why = "the Wi-Fi tool is missing at " + shown;
        return nullptr;
    }
    // st comes from the descriptor just opened, so the comparison concerns the file that would
    // otherwise be read below.
    if (kept && kept->bundle == bundleMacPath && unchangedSince(kept->source, st))
        return kept;

    auto expected = signedWifiToolDigest(resolvedPathOf(folder.get(), kWifiToolName), why);
    if (!expected) {
        *why = "refused Wi-Fi tool " + shown + ": " + *why;
        return nullptr;
    }
    // Hash and sealed copy both use this one buffer; reading the file again for the copy could
    // pick up bytes that were never compared.
    auto bytes = readWhole(tool.get());
    std::optional<std::string> actual;
    if (bytes) {
        ContentDigest digest;
        digest.add(bytes->data(), bytes->size());
        actual = digest.hex();
    }
    if (!actual || *actual != *expected) {
        *why = "refused Wi-Fi tool " + shown + ": its bytes are not the ones signed";
        return nullptr;
    }
    auto made = std::make_shared<SignedWifiTool>();
    made->bundle = bundleMacPath;
    made->source = st;
    made->image = sealedImage(*bytes, why);
    if (!made->image)
        return nullptr;
    return made;
}

} // namespace helper
