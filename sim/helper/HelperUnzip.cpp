// The built-in "unzip": reads a zip archive inside the root and unpacks it beneath a folder of the
// root, every item made beneath a descriptor of its folder. Entries that would land outside the
// destination (absolute names, ".." parts) are skipped; every entry is placed through real folders
// only, never through a link (one the archive made or one that was there before); and a link is made
// only when its target, with the links on its way followed, stays inside the destination. Once every
// entry is in place the links are judged again, so the order of the entries cannot open a way out.
// Options: -o (replace existing files), -n (never replace; also the default, as unzip answers
// "None" when nobody can be asked), -q / -qq (quiet), -d <folder>. Operands: the archive, then
// optionally the exact names of the members to unpack. Stored and deflated members only.

#include "HelperFileOps.h"

#include "mac/ClosedCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace helper {

using mac::FileDescriptor;

namespace {

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
// The limits hold before anything is allocated or unpacked from sizes the archive itself states:
// 64 MiB for the directory, 1 GiB for a file and 4096 bytes for a link's target.
constexpr std::size_t kMaxDirectoryBytes = 64u << 20;
constexpr std::uint64_t kMaxMemberBytes = 1ull << 30;
constexpr std::uint64_t kMaxLinkBytes = 4096;

// Reads n bytes, at most four, with the lowest first, whatever the byte order of the machine: the
// bytes 50 4b 05 06 give 0x06054b50.
std::uint32_t le(const unsigned char* p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Reads exactly size bytes or fails; reaching the end of the file early is a failure too. pread
// leaves the descriptor's own offset alone, so the directory and the members can be read in any
// order.
bool readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One entry of the archive's directory. The sizes and the CRC are the archive's claims until
// unpackMember has compared them with the data; mode means something only when unixMode is set.
struct Member {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localHeader = 0;
    bool unixMode = false;
    mode_t mode = 0;
};

// Finds the end record at the tail of the file, loads the directory it points to and lists the
// entries in archive order. One damaged entry refuses the whole archive, so no member is unpacked
// from a list that is only partly readable.
std::optional<std::vector<Member>> readDirectory(int fd, std::uint64_t fileSize, std::string* why) {
    // The end record has 22 fixed bytes and may be followed by a comment of up to 65535 bytes, so
    // it must begin within this much of the end.
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 22 + 65535));
    std::vector<unsigned char> end(tail);
    if (tail < 22 || !readAt(fd, fileSize - tail, end.data(), tail)) {
        *why = "not a zip archive";
        return std::nullopt;
    }
    // The search runs backwards from the last place where a whole record fits. With a tail of 22
    // bytes it starts at 1, steps to 0 and looks only there.
    std::size_t at = tail - 22 + 1;
    do {
        --at;
    } while (at > 0 && le(&end[at], 4) != kEndOfDirectory);
    if (le(&end[at], 4) != kEndOfDirectory) {
        *why = "not a zip archive";
        return std::nullopt;
    }
    const std::uint32_t count = le(&end[at + 10], 2);
    const std::uint64_t directorySize = le(&end[at + 12], 4);
    const std::uint64_t directoryOffset = le(&end[at + 16], 4);
    // Both numbers come from 32-bit fields and are added as 64-bit ones, so the sum cannot wrap
    // around and slip under the file size.
    if (directorySize > kMaxDirectoryBytes || directoryOffset + directorySize > fileSize) {
        *why = "the archive's directory is damaged";
        return std::nullopt;
    }
    std::vector<unsigned char> dir(static_cast<std::size_t>(directorySize));
    if (!readAt(fd, directoryOffset, dir.data(), dir.size())) {
        *why = "the archive's directory cannot be read";
        return std::nullopt;
    }
    std::vector<Member> members;
    std::size_t pos = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pos + 46 > dir.size() || le(&dir[pos], 4) != kDirectoryEntry) {
            *why = "the archive's directory is damaged";
            return std::nullopt;
        }
        const unsigned char* h = &dir[pos];
        Member m;
        const unsigned madeBy = le(h + 4, 2) >> 8;
        m.flags = static_cast<std::uint16_t>(le(h + 8, 2));
        m.method = static_cast<std::uint16_t>(le(h + 10, 2));
        m.crc = le(h + 16, 4);
        m.compressedSize = le(h + 20, 4);
        m.size = le(h + 24, 4);
        const std::size_t nameLength = le(h + 28, 2), extraLength = le(h + 30, 2), commentLength = le(h + 32, 2);
        const std::uint32_t external = le(h + 38, 4);
        m.localHeader = le(h + 42, 4);
        // Tested before the name is copied, since the three lengths come from the archive. An
        // entry with a name of 10 bytes and neither extra data nor comment takes 46 + 10 = 56
        // bytes, and the next one starts there.
        if (pos + 46 + nameLength + extraLength + commentLength > dir.size()) {
            *why = "the archive's directory is damaged";
            return std::nullopt;
        }
        m.name.assign(reinterpret_cast<const char*>(h + 46), nameLength);
        // Host number 3 means Unix, where the upper 16 bits of the external attributes are the
        // file mode: 0xA1FF0000 gives 0xA1FF, octal 0120777, a symbolic link. Without this a
        // member is never taken for a link and gets the default mode.
        if (madeBy == 3 && (external >> 16) != 0) {
            m.unixMode = true;
            m.mode = static_cast<mode_t>(external >> 16);
        }
        members.push_back(std::move(m));
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return members;
}

// Streams a member's bytes (stored or deflated) to sink, checking its length and CRC.
bool unpackMember(int fd, std::uint64_t fileSize, const Member& m, std::uint64_t limit,
                  const std::function<bool(const char*, std::size_t)>& sink, std::string* why) {
    if (m.flags & 1) {
        *why = "encrypted members are not supported";
        return false;
    }
    if (m.method != 0 && m.method != 8) {
        *why = "compression method " + std::to_string(m.method) + " is not supported";
        return false;
    }
    // A size field of 0xFFFFFFFF says that the real size stands in a Zip64 field, which is not
    // read here.
    if (m.size > limit || m.compressedSize == 0xFFFFFFFFu || m.size == 0xFFFFFFFFu) {
        *why = "the member is too large";
        return false;
    }
    unsigned char local[30];
    if (!readAt(fd, m.localHeader, local, sizeof local) || le(local, 4) != kLocalHeader) {
        *why = "the member's header is damaged";
        return false;
    }
    // The name and extra lengths are taken from the local header because they may differ from
    // those in the directory. A header at 100 with an 8-byte name and 28 bytes of extra data puts
    // the data at 100 + 30 + 8 + 28 = 166.
    const std::uint64_t data = m.localHeader + 30 + le(local + 26, 2) + le(local + 28, 2);
    if (data + m.compressedSize > fileSize) {
        *why = "the member is cut short";
        return false;
    }
    z_stream z{};
    // The negative window size asks zlib for raw deflate data, as zip stores it, without the zlib
    // header and trailer.
    if (m.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        *why = "cannot start inflating";
        return false;
    }
    std::uint64_t written = 0;
    std::uint32_t crc = 0;
    bool ok = true;
    // Stored data has no end mark of its own, so it counts as ended from the start; deflated data
    // must reach Z_STREAM_END.
    bool ended = m.method == 0;
    unsigned char in[64 * 1024];
    unsigned char out[64 * 1024];
    auto emit = [&](const unsigned char* bytes, std::size_t n) {
        // The length is tested before the bytes are passed on, so sink never gets more than the
        // stated size, which is within the limit. Data that expands further than its entry says
        // stops here.
        written += n;
        if (written > m.size) {
            *why = "the member is longer than its directory entry says";
            return false;
        }
        crc = static_cast<std::uint32_t>(::crc32(crc, bytes, static_cast<uInt>(n)));
        return sink(reinterpret_cast<const char*>(bytes), n);
    };
    for (std::uint64_t done = 0; ok && done < m.compressedSize;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof in, m.compressedSize - done));
        if (!readAt(fd, data + done, in, n)) {
            *why = "the member cannot be read";
            ok = false;
            break;
        }
        done += n;
        if (m.method == 0) {
            ok = emit(in, n);
            continue;
        }
        z.next_in = in;
        z.avail_in = static_cast<uInt>(n);
        while (ok && z.avail_in > 0 && !ended) {
            z.next_out = out;
            z.avail_out = sizeof out;
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                *why = "the member's data is damaged";
                ok = false;
                break;
            }
            ok = emit(out, sizeof out - z.avail_out);
            ended = rc == Z_STREAM_END;
        }
    }
    if (m.method == 8)
        inflateEnd(&z);
    // Bytes have already gone to sink by the time this fails, so a caller must not use what it
    // collected until the function has returned true. An earlier failure keeps its own reason.
    if (ok && (!ended || written != m.size || crc != m.crc)) {
        *why = "the member's data does not match its checksum";
        ok = false;
    }
    return ok;
}

// A link this run made: where it stands beneath the destination and what it says.
struct MadeLink {
    // The last part is the link's own name and those before it are its folder, counted from the
    // destination.
    std::vector<std::string> parts;
    std::string target;
};

// The state of one unzip run. It borrows the tree and both descriptors, which must stay open as
// long as it is used. runUnzipTool fills it by position, so the order of the fields matters.
struct Unpack {
    const HelperTree& tree;
    int fd;
    std::uint64_t fileSize;
    std::vector<std::string> destination;
    int destinationFd;
    UnzipAs as;
    bool replace = false;
    bool quiet = false;
    ToolResult result;
    std::vector<MadeLink> links;
    // The folders this run made, beneath the destination, in the order made; each stays closed until the
    // archive is unpacked.
    std::vector<std::vector<std::string>> madeFolders;

    // Notes a problem with one member and lets the run go on; the exit status becomes 1, so the
    // client sees that not everything was unpacked.
    void warn(const std::string& text) {
        result.standardError += "unzip: " + text + "\n";
        if (result.exitStatus == 0)
            result.exitStatus = 1;
    }
    void say(const std::string& text) {
        if (!quiet)
            result.standardOut += text + "\n";
    }

    // The folder at the components beneath the destination, each made when missing and entered
    // without following a link; nothing, with why, when a component is a link or no folder.
    FileDescriptor enter(const std::vector<std::string>& relative, std::size_t count, const std::string& shownPath,
                         std::string* why) {
        // A fresh descriptor of the destination itself, which is also the result when count is 0,
        // as for a member at the top level.
        FileDescriptor current(::openat(destinationFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (std::size_t i = 0; current && i < count; ++i) {
            const std::string& part = relative[i];
            // Making first and opening afterwards leaves no gap between a test and its use. Only
            // folders made here are recorded: for "a/b/c" with "a" already there, the list gains
            // {a, b} and then {a, b, c}.
            if (::mkdirat(current.get(), part.c_str(), mac::kCreatedFolderMode) == 0)
                madeFolders.emplace_back(relative.begin(), relative.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            else if (errno != EEXIST) {
                *why = "cannot create \"" + shownPath + "\": " + std::strerror(errno);
                return FileDescriptor();
            }
            // O_NOFOLLOW guards only the last part of a path, which is why the way is walked one
            // component at a time. A file or link that made mkdirat say EEXIST is refused here.
            FileDescriptor next(::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next) {
                *why = "refused path \"" + shownPath + "\": " +
                       (errno == ELOOP || errno == ENOTDIR ? std::string("a part of it is a link or not a folder")
                                                           : std::string(std::strerror(errno)));
                return FileDescriptor();
            }
            // Asked at each step, because a destination above the state folder is allowed and an
            // entry's name could lead down into it.
            if (tree.inState(next.get())) {
                *why = "refused path \"" + shownPath + "\": the simulation's own state";
                return FileDescriptor();
            }
            current = std::move(next);
        }
        if (!current)
            *why = "cannot open the destination: " + std::string(std::strerror(errno));
        return current;
    }

    // Places one entry: its name is checked as text, its folders are entered or made, and the
    // rules for its place are asked before anything there is touched. A problem ends this entry
    // only.
    void member(const Member& m) {
        std::string reason;
        // The slash makes the name absolute with the destination standing in for the root, so a
        // name that climbs above the destination gives no components.
        auto relative = mac::ConfinedTree::components("/" + m.name, &reason);
        if (!relative || relative->empty()) {
            warn("skipped \"" + m.name + "\": " + (relative ? "no name" : reason));
            return;
        }
        ClientPath path;
        path.parts = destination;
        path.parts.insert(path.parts.end(), relative->begin(), relative->end());
        path.mac = macPathOf(path.parts);
        // Zip marks a folder by the slash at the end of its name. The components no longer show
        // it, so the name itself is asked.
        const bool folder = m.name.back() == '/';
        const bool link = m.unixMode && S_ISLNK(m.mode);
        std::string why;
        if (folder) {
            if (!enter(*relative, relative->size(), path.mac, &why))
                warn(why);
            else
                say("   creating: " + path.mac + "/");
            return;
        }
        // All parts but the last, so the folders are made even when the archive has no entries for
        // them.
        FileDescriptor folderFd = enter(*relative, relative->size() - 1, path.mac, &why);
        if (!folderFd) {
            warn(why);
            return;
        }
        const mac::ConfinedTree::Place where{std::move(folderFd), relative->back()};
        if (!tree.mayChange(where.folder.get(), where.name, path.mac, &why, as == UnzipAs::User)) {
            warn(why);
            return;
        }
        struct stat existing {};
        // Judges the item itself, so a link that leads nowhere still counts as existing, and a
        // link to a folder is not taken for a folder.
        const bool exists = ::fstatat(where.folder.get(), where.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        // Without -o whatever stands there is kept and the exit status is left alone. With -o
        // files and links go on to be replaced, but a folder is kept and reported as a problem.
        if (exists && (!replace || S_ISDIR(existing.st_mode))) {
            if (!S_ISDIR(existing.st_mode) || !replace)
                say("  skipping: " + path.mac);
            else
                warn("\"" + path.mac + "\" is a folder; not replaced");
            return;
        }
        if (link)
            makeLink(m, path, std::vector<std::string>(relative->begin(), relative->end() - 1), where, exists);
        else
            makeFile(m, path, where, exists);
    }

    void makeLink(const Member& m, const ClientPath& path, const std::vector<std::string>& folder,
                  const mac::ConfinedTree::Place& where, bool exists) {
        std::string target, why;
        // A link's target is stored as the member's data, so it goes through the same length and
        // CRC checks as a file before it is used.
        if (!unpackMember(
                fd, fileSize, m, kMaxLinkBytes,
                [&](const char* p, std::size_t n) {
                    target.append(p, n);
                    return true;
                },
                &why)) {
            warn("\"" + path.mac + "\": " + why);
            return;
        }
        if (!mac::linkLeadsBeneath(destinationFd, folder, target)) {
            warn("refused link \"" + path.mac + "\" -> \"" + target + "\": it leads out of the destination");
            return;
        }
        // symlinkat does not replace an existing item, so the old one has to go first. Unlike in
        // makeFile the change is not one step: if the link then cannot be made, the old item is
        // gone.
        if (exists)
            ::unlinkat(where.folder.get(), where.name.c_str(), 0);
        if (::symlinkat(target.c_str(), where.folder.get(), where.name.c_str()) != 0) {
            warn("cannot link \"" + path.mac + "\": " + std::strerror(errno));
            return;
        }
        say("    linking: " + path.mac + " -> " + target);
        // Remembered only once the link exists, so that recheckLinks judges just the links this
        // run made.
        std::vector<std::string> parts = folder;
        parts.push_back(where.name);
        links.push_back({std::move(parts), target});
    }

    // The folders made take their mode (0755, as the umask leaves it) once everything is in them, the
    // innermost first; a folder found replaced by another user's is left as it is.
    void openMadeFolders() {
        // fchmod does not apply the umask, so it is taken off here: a umask of 027 turns 0755 into
        // 0750.
        const mode_t mode = 0755 & ~mac::currentUmask();
        // Going backwards opens a folder only after the folders made inside it have their mode, so
        // the outer one stays closed until then.
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) {
            const std::vector<std::string> folder(it->begin(), it->end() - 1);
            FileDescriptor parent = openBeneath(folder);
            // Opened for reading because fchmod does not work on an O_PATH descriptor. The owner
            // is then read from the same descriptor that is changed, so a swap in between has no
            // effect.
            FileDescriptor made(
                parent ? ::openat(parent.get(), it->back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                       : -1);
            struct stat st {};
            if (made && ::fstat(made.get(), &st) == 0 && st.st_uid == ::geteuid())
                ::fchmod(made.get(), mode);
        }
    }

    // The existing folder at the components beneath the destination, entered without following a link.
    FileDescriptor openBeneath(const std::vector<std::string>& relative) const {
        FileDescriptor current(::openat(destinationFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (const std::string& part : relative) {
            if (!current)
                break;
            current =
                FileDescriptor(::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        return current;
    }

    // A link judged before a later entry made the folder or link it passes through is judged again
    // with everything in place; one that now leads out is removed.
    void recheckLinks() {
        // A link "l" to "a/b/../../x" stays inside while "a/b" is a folder. If an entry makes
        // "a/b" a link to ".", the same text climbs from "a" to the destination and then one
        // folder above it.
        for (const auto& made : links) {
            const std::vector<std::string> folder(made.parts.begin(), made.parts.end() - 1);
            if (mac::linkLeadsBeneath(destinationFd, folder, made.target))
                continue;
            std::string why;
            FileDescriptor holder = enter(folder, folder.size(), made.target, &why);
            // As long as the longest target makeLink accepts, so such a target is read whole.
            // readlinkat adds no closing NUL; its result gives the length.
            char text[4096];
            const ssize_t n = holder ? ::readlinkat(holder.get(), made.parts.back().c_str(), text, sizeof text) : -1;
            std::vector<std::string> shown = destination;
            shown.insert(shown.end(), made.parts.begin(), made.parts.end());
            // The name is removed only while it still holds the link made here; a later member or
            // another process may have put something else there.
            if (n >= 0 && std::string(text, static_cast<std::size_t>(n)) == made.target)
                ::unlinkat(holder.get(), made.parts.back().c_str(), 0);
            warn("removed link \"" + macPathOf(shown) + "\" -> \"" + made.target +
                 "\": it leads out of the destination");
        }
    }

    // Writes the member under a temporary name in the same folder and renames it when complete, so
    // the final name never shows a half-written file and a damaged member leaves an existing file
    // as it was.
    void makeFile(const Member& m, const ClientPath& path, const mac::ConfinedTree::Place& where, bool exists) {
        const std::string temp = "." + where.name + ".unzip." + std::to_string(::getpid());
        const int folder = where.folder.get();
        // O_EXCL refuses a temporary name that is already taken, even by a link, so the data goes
        // only to a file created here.
        FileDescriptor out(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    mac::kCreatedFileMode));
        if (!out) {
            warn("cannot create \"" + path.mac + "\": " + std::strerror(errno));
            return;
        }
        mac::noteCopyStep(folder, temp);
        std::string why;
        // The sink and unpackMember report into the same text, so a failed write keeps its own
        // reason.
        bool ok = unpackMember(
            fd, fileSize, m, kMaxMemberBytes,
            [&](const char* p, std::size_t n) {
                for (std::size_t done = 0; done < n;) {
                    ssize_t w = ::write(out.get(), p + done, n - done);
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w <= 0) {
                        why = std::string("cannot write: ") + std::strerror(errno);
                        return false;
                    }
                    done += static_cast<std::size_t>(w);
                }
                return true;
            },
            &why);
        if (ok)
            mac::noteCopyStep(folder, temp);
        // Only the permission bits are taken, so an archive cannot bring a setuid, setgid or
        // sticky bit: 04755 becomes 0755.
        const mode_t mode = m.unixMode ? (m.mode & 0777) : 0644;
        // The mode is set through the descriptor before the rename, so the file appears under its
        // name with its final mode. Closing is checked because some write errors show up only
        // then.
        if (ok && (::fchmod(out.get(), mode) != 0 || !out.close()))
            why = std::string("cannot write: ") + std::strerror(errno), ok = false;
        // Without -o an item that appeared meanwhile is not replaced either.
        if (ok && ::renameat2(folder, temp.c_str(), folder, where.name.c_str(), exists ? 0 : RENAME_NOREPLACE) != 0)
            why = std::string("cannot place: ") + std::strerror(errno), ok = false;
        if (!ok) {
            ::unlinkat(folder, temp.c_str(), 0);
            warn("\"" + path.mac + "\": " + why);
            return;
        }
        say("  inflating: " + path.mac);
    }
};

} // namespace

// Checks the options and paths, reads the directory, unpacks the members in archive order and then
// settles links and folder modes. What stops the run before unpacking gives status 10 for wrong
// usage or 9 for a path or archive; trouble with single members gives 1.
ToolResult runUnzipTool(const std::vector<std::string>& arguments, const std::optional<std::string>& macFolder,
                        UnzipAs as) {
    ToolResult result;
    auto refuse = [&](int status, const std::string& text) {
        result.exitStatus = status;
        result.standardError += "unzip: " + text + "\n";
        return result;
    };
    bool replace = false, quiet = false;
    std::optional<std::string> destinationArg;
    std::vector<std::string> operands;
    // The later of -o and -n wins. Options are compared whole, so "-oq" is refused, and so is a
    // "-d" at the end with no folder after it.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "-o")
            replace = true;
        else if (a == "-n")
            replace = false;
        else if (a == "-q" || a == "-qq")
            quiet = true;
        else if (a == "-d" && i + 1 < arguments.size())
            destinationArg = arguments[++i];
        else if (!a.empty() && a.front() == '-')
            return refuse(10, "option " + a + " is not allowed");
        else
            operands.push_back(a);
    }
    if (operands.empty())
        return refuse(10, "no archive given");
    std::string why;
    auto archivePath = clientOperand(operands[0], macFolder, &why);
    if (!archivePath)
        return refuse(9, why);
    // A folder given with -d may not be the root itself, as clientOperand refuses that; the
    // working folder, used when -d is missing, may be.
    std::optional<ClientPath> destination;
    if (destinationArg)
        destination = clientOperand(*destinationArg, macFolder, &why);
    else if (macFolder)
        destination = clientPath(mac::Value(*macFolder), &why, true);
    else
        why = "no destination folder";
    if (!destination)
        return refuse(9, why);

    HelperTree tree;
    FileDescriptor archive = tree.open(*archivePath, O_RDONLY, &why);
    struct stat st {};
    if (!archive || ::fstat(archive.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(9, why.empty() ? "\"" + archivePath->mac + "\" is not a file" : why);
    // Read before the destination is made, so an unreadable archive leaves no new folders behind.
    auto members = readDirectory(archive.get(), static_cast<std::uint64_t>(st.st_size), &why);
    if (!members)
        return refuse(9, "\"" + archivePath->mac + "\": " + why);
    FileDescriptor destinationFd = tree.makeFolders(*destination, &why);
    if (!destinationFd)
        return refuse(9, why);

    Unpack unpack{tree,
                  archive.get(),
                  static_cast<std::uint64_t>(st.st_size),
                  destination->parts,
                  destinationFd.get(),
                  as,
                  replace,
                  quiet,
                  {},
                  {},
                  {}};
    unpack.say("Archive:  " + archivePath->mac);
    const std::vector<std::string> wanted(operands.begin() + 1, operands.end());
    std::size_t matched = 0;
    for (const auto& m : *members) {
        // Names must match exactly, with no patterns. Entries without a name are passed over
        // silently, so member always gets a name it can ask for its last character.
        if (m.name.empty() || (!wanted.empty() && std::find(wanted.begin(), wanted.end(), m.name) == wanted.end()))
            continue;
        ++matched;
        unpack.member(m);
    }
    // The links come first, because judging them again may enter folders beneath the destination
    // and record new ones, which openMadeFolders then gives their mode.
    unpack.recheckLinks();
    unpack.openMadeFolders();
    // Reported only when none of the wanted names was found; a single missing name among others
    // that matched is not mentioned.
    if (!wanted.empty() && matched == 0)
        unpack.warn("no matching members");
    return unpack.result;
}

} // namespace helper
