/*
 * Opens a signed application so that the bytes checked are the very bytes handed out. The bundle's
 * signature is verified first, which yields the expected digest of each signed file. Info.plist
 * and the executable are then read again through folder descriptors, and each is compared with its
 * digest as read. The executable is copied into a memory file during that reading, then sealed and
 * returned as a read-only descriptor, so later changes to the bundle on disk do not reach it.
 */
#include "mac/SignedApplication.h"

#include "mac/CodeSignature.h"
#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace mac {

namespace {

// An executable larger than this is no application of ours (and is not copied into memory).
constexpr off_t kMaxExecutableBytes = off_t{512} << 20;
// 1 MiB, as the whole Info.plist is held in a string.
constexpr off_t kMaxInfoBytes = off_t{1} << 20;

// Meant for one path component at a time: O_NOFOLLOW covers only the last component, so a longer
// name could still pass through a symbolic link in the middle.
FileDescriptor openBeneath(int folder, const char* name, int flags) {
    return FileDescriptor(::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC));
}

// Reads the regular file from its start, handing each piece to sink, and answers its digest; none
// when it cannot be read, is no regular file or is larger than the limit.
std::optional<std::string> readDigested(int fd, off_t limit,
                                        const std::function<bool(const char*, std::size_t)>& sink) {
    struct stat st {};
    // Refuses folders, devices and oversized files before anything is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit)
        return std::nullopt;
    ContentDigest digest;
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        // pread works from its own offset, so the descriptor's current position does not matter.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0) {
            std::string hex = digest.hex();
            return hex.empty() ? std::nullopt : std::optional<std::string>(std::move(hex));
        }
        offset += n;
        // The limit is tested again because the file may grow after fstat. The sink gets its bytes
        // before the digest is complete, so callers must not use them until the digest has been
        // compared.
        if (offset > limit || !digest.add(buffer, static_cast<std::size_t>(n)) ||
            !sink(buffer, static_cast<std::size_t>(n)))
            return std::nullopt;
    }
}

// A write may take only part of the bytes: if 40000 of 65536 are taken, the loop goes on with the
// remaining 25536.
bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the bytes read have the digest the signature gives the bundle's file.
bool isSigned(const std::optional<std::string>& digest, const Value& signedFiles, const std::string& relative,
              std::string* why) {
    const Value expected = signedFiles[relative];
    if (!expected.isString()) {
        *why = "the signature names no \"" + relative + "\"";
        return false;
    }
    // An empty digest stands for a file that is missing, unreadable, too large or not regular, or
    // whose sink failed.
    if (!digest) {
        *why = "cannot read \"" + relative + "\"";
        return false;
    }
    if (*digest != expected.string()) {
        *why = "\"" + relative + "\" is not the file that was signed";
        return false;
    }
    return true;
}

} // namespace

// The path is a Mac path, and why must not be null, since the failure branches write through it.
std::optional<SignedApplication> OpenSignedApplication(const std::string& bundleMacPath, std::string* why) {
    Value signedFiles;
    // This call also fills signedFiles, so it has to come before both isSigned checks.
    auto identity = VerifyBundleSignature(bundleMacPath, why, &signedFiles);
    if (!identity)
        return std::nullopt;
    auto host = PlatformRoot::tryMap(bundleMacPath, why);
    if (!host)
        return std::nullopt;
    const FileDescriptor bundle(::open(host->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const FileDescriptor contents(bundle ? openBeneath(bundle.get(), "Contents", O_PATH | O_DIRECTORY)
                                         : FileDescriptor());
    if (!contents) {
        *why = "the bundle has no Contents folder";
        return std::nullopt;
    }

    // The signature check and this reading are separate steps and the file could be replaced in
    // between, hence the second comparison.
    const FileDescriptor infoFile = openBeneath(contents.get(), "Info.plist", O_RDONLY);
    std::string infoBytes;
    const auto infoDigest = infoFile ? readDigested(infoFile.get(), kMaxInfoBytes,
                                                    [&](const char* bytes, std::size_t size) {
                                                        infoBytes.append(bytes, size);
                                                        return true;
                                                    })
                                     : std::nullopt;
    if (!isSigned(infoDigest, signedFiles, "Contents/Info.plist", why))
        return std::nullopt;
    // Parsed from the bytes just digested, not from the file again, so the executable's name comes
    // from signed content.
    const auto info = tryParsePlist(infoBytes);
    const std::string name = info ? (*info)["CFBundleExecutable"].asString() : std::string();
    // The name must be a single component, because it is opened directly beneath MacOS and
    // completes the key looked up in the signature's file list.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        *why = "the Info.plist names no executable";
        return std::nullopt;
    }

    const std::string relative = "Contents/MacOS/" + name;
    const FileDescriptor folder = openBeneath(contents.get(), "MacOS", O_PATH | O_DIRECTORY);
    const FileDescriptor executable = folder ? openBeneath(folder.get(), name.c_str(), O_RDONLY) : FileDescriptor();
    // Sealing has to be allowed at creation; otherwise adding the seals below would fail.
    FileDescriptor memory(::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!memory) {
        *why = std::string("cannot hold the executable: ") + std::strerror(errno);
        return std::nullopt;
    }
    const auto digest =
        executable
            ? readDigested(executable.get(), kMaxExecutableBytes,
                           [&](const char* bytes, std::size_t size) { return writeAll(memory.get(), bytes, size); })
            : std::nullopt;
    // Until this passes, the memory file may hold partial or unsigned content; returning here
    // closes it and discards the copy.
    if (!isSigned(digest, signedFiles, relative, why))
        return std::nullopt;
    // Sealed, and answered through a descriptor that cannot write (one that could would keep the
    // kernel from running it).
    if (::fchmod(memory.get(), 0500) != 0 ||
        ::fcntl(memory.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        *why = std::string("cannot seal the executable: ") + std::strerror(errno);
        return std::nullopt;
    }
    SignedApplication application;
    application.identity = *identity;
    application.bundlePath = bundleMacPath;
    // This only tells where the application lives. The checked bytes are in image, and reading
    // this path again would bypass the check.
    application.executablePath = bundleMacPath + "/" + relative;
    // Opening the memory file anew gives an independent read-only descriptor. It keeps the
    // contents alive when the writable one closes at return.
    application.image = FileDescriptor(::open(descriptorPath(memory.get()).c_str(), O_RDONLY | O_CLOEXEC));
    if (!application.image) {
        *why = std::string("cannot hold the executable: ") + std::strerror(errno);
        return std::nullopt;
    }
    return application;
}

std::optional<SignedApplication> OpenApplicationSignedLikeRunningOne(const std::string& bundleMacPath,
                                                                     std::string* why) {
    auto application = OpenSignedApplication(bundleMacPath, why);
    if (!application)
        return std::nullopt;
    // Compared only after the signature holds, since the identity comes from that verification. On
    // a mismatch the opened application, image included, is released.
    if (!IsRunningApplicationIdentity(application->identity, why))
        return std::nullopt;
    return application;
}

} // namespace mac
