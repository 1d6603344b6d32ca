/*
 * Lays the world's files out as real bytes and finds them again by name. layoutFiles turns each
 * entry into content, building an archive in memory for a Zip entry, stores it in the state folder
 * and returns the document that describes it; files::path and files::read go through that
 * document, and files::put adds to it later. Names pass through checkedName both when stored and
 * when looked up, so the normalized name serves as document key and as path. makeStoredZip and
 * writeZipEntries take the same entries, one into an archive, the other into a folder.
 */
#include "world/Files.h"

#include "mac/ConfinedTree.h"
#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "world/World.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDocument = "Files";
constexpr const char* kFolder = "files";

// A name is a relative path that stays below the files folder.
fs::path checkedName(const std::string& name) {
    // Normalizing first folds inner steps: "a/../b.zip" becomes "b.zip", while "../b.zip" keeps
    // its leading ".." and is refused. "a/" has an empty last part and is refused too, which is
    // why the Zip functions cut the slash off a folder's name before they call this.
    fs::path rel = fs::path(name).lexically_normal();
    if (name.empty() || rel.is_absolute() || rel.empty() || *rel.begin() == ".." || rel.filename().empty() ||
        name.find('\0') != std::string::npos)
        throw std::runtime_error("bad world file name: " + name);
    return rel;
}

std::string readHostFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeHostFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    mac::FileDescriptor folder(::open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string why;
    // When the folder did not open, why is still empty and the message goes without a reason.
    if (!folder || !mac::replaceFileAt(folder.get(), file.filename().string(), bytes, 0644, &why))
        throw std::runtime_error("cannot write " + file.string() + (why.empty() ? "" : ": " + why));
}

// A world file's copy in the state folder, whose folders are the simulation's alone.
void writeStateFile(const fs::path& stateFolder, const fs::path& rel, const std::string& bytes) {
    const fs::path file = stateFolder / kFolder / rel;
    if (!mac::PlatformRoot::makePrivateFolders(file.parent_path()))
        throw std::runtime_error("cannot make " + file.parent_path().string());
    writeHostFile(file, bytes);
}

// The bytes of a Text, Data or Source entry (a plain string or data value stands for itself).
std::string contentOf(const mac::Value& entry, const fs::path& sourceFolder, const std::string& what) {
    if (entry.isString())
        return entry.string();
    if (entry.isData())
        return std::string(entry.data().begin(), entry.data().end());
    // The order decides when an entry has several of these: Text goes before Data, and Data before
    // Source.
    if (entry["Text"].isString())
        return entry["Text"].string();
    if (entry["Data"].isData())
        return std::string(entry["Data"].data().begin(), entry["Data"].data().end());
    if (entry["Source"].isString()) {
        const fs::path rel = fs::path(entry["Source"].string()).lexically_normal();
        // An empty source folder means that no Source entry can be used, rather than reading
        // relative to the working folder.
        if (sourceFolder.empty() || rel.is_absolute() || rel.empty() || *rel.begin() == "..")
            throw std::runtime_error(what + ": Source needs a path below the source folder");
        return readHostFile(sourceFolder / rel);
    }
    throw std::runtime_error(what + ": needs Text, Data, Source or Zip");
}

// Zip numbers are little-endian whatever the host is: 0x0800 is written as the bytes 00 08.
void put16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, unsigned long value) {
    put16(out, static_cast<unsigned>(value & 0xFFFF));
    put16(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

} // namespace

unsigned long files::crc32(const std::string& bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        // zlib takes the length as a uInt, so longer input goes in pieces of at most 1 GiB, each
        // call carrying on from the checksum so far. Empty input gives 0.
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        crc = ::crc32(crc, data, piece);
        data += piece;
        left -= piece;
    }
    return crc;
}

std::string makeStoredZip(const mac::Value& entries, const fs::path& sourceFolder) {
    // Fixed time stamp (2014-01-01 00:00), so the same world gives the same archive and checksum.
    constexpr unsigned kDosTime = 0;
    // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below: 34
    // << 9, plus 32, plus 1 is 0x4421.
    constexpr unsigned kDosDate = ((2014 - 1980) << 9) | (1 << 5) | 1;
    constexpr unsigned kVersion = 20;
    // The 3 in the high byte says Unix, so that unpackers read the mode from the upper half of the
    // external attributes.
    constexpr unsigned kMadeByUnix = (3u << 8) | kVersion;
    constexpr unsigned kUtf8Names = 0x0800;
    std::string archive, directory;
    unsigned count = 0;
    for (const auto& [name, entry] : entries.dictionaryValue()) {
        const bool folder = !name.empty() && name.back() == '/';
        const bool link = entry["Link"].isString();
        checkedName(folder ? name.substr(0, name.size() - 1) : name);
        // A folder has no content, and a link's content is the text of its target, which is how
        // Unix archives keep links.
        const std::string bytes = folder ? std::string()
                                  : link ? entry["Link"].string()
                                         : contentOf(entry, sourceFolder, "zip entry " + name);
        const unsigned long crc = files::crc32(bytes);
        // The type bits come from the kind of entry alone; the mask keeps a Mode from changing
        // them.
        const unsigned long mode = folder ? (S_IFDIR | 0755)
                                   : link
                                       ? (S_IFLNK | 0777)
                                       : (S_IFREG | static_cast<unsigned long>(entry["Mode"].asInteger(0644) & 07777));
        // Taken before anything of this entry is appended, because the central directory has to
        // point at the start of its local header.
        const unsigned long offset = archive.size();

        // The fields the local header and the central directory entry share.
        auto common = [&](std::string& out) {
            put16(out, kVersion);
            put16(out, kUtf8Names);
            put16(out, 0); // stored
            put16(out, kDosTime);
            put16(out, kDosDate);
            put32(out, crc);
            // The compressed and the full size, equal because the bytes are stored as they are.
            put32(out, bytes.size());
            put32(out, bytes.size());
            put16(out, static_cast<unsigned>(name.size()));
            put16(out, 0); // extra
        };
        put32(archive, 0x04034b50);
        common(archive);
        archive += name;
        archive += bytes;

        put32(directory, 0x02014b50);
        put16(directory, kMadeByUnix);
        common(directory);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        // The Unix mode fills the upper 16 bits and 0x10 is the DOS folder flag: a folder, mode
        // 040755 or 0x41ED, gives 0x41ED0010.
        put32(directory, (mode << 16) | (folder ? 0x10 : 0));
        put32(directory, offset);
        directory += name;
        ++count;
    }
    const unsigned long directoryOffset = archive.size();
    archive += directory;
    // The end record, from which readers find the directory. The count stands twice, for this disk
    // and for all disks, which are the same in an archive of one part.
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, count);
    put16(archive, count);
    put32(archive, directory.size());
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

void writeZipEntries(const mac::Value& entries, const fs::path& folder, const fs::path& sourceFolder) {
    fs::create_directories(folder);
    for (const auto& [name, entry] : entries.dictionaryValue()) {
        const bool isFolder = !name.empty() && name.back() == '/';
        const fs::path rel = checkedName(isFolder ? name.substr(0, name.size() - 1) : name);
        // An entry never reaches through a link an earlier entry made.
        fs::path reached = folder;
        // For "X.app/a/b" this looks at X.app and then X.app/a. symlink_status does not follow a
        // link, so the link itself is seen and not what it points to.
        for (const fs::path& part : rel.parent_path()) {
            reached /= part;
            if (fs::is_symlink(fs::symlink_status(reached)))
                throw std::runtime_error("zip entry " + name + " lies beyond a link");
        }
        const fs::path target = folder / rel;
        if (isFolder) {
            fs::create_directories(target);
        } else if (entry["Link"].isString()) {
            fs::create_directories(target.parent_path());
            fs::create_symlink(entry["Link"].string(), target);
        } else {
            writeHostFile(target, contentOf(entry, sourceFolder, "zip entry " + name));
            // Set after the write, since writeHostFile gives every file 0644.
            fs::permissions(target, static_cast<fs::perms>(entry["Mode"].asInteger(0644) & 07777));
        }
    }
}

mac::Value layoutFiles(const mac::Value& section, const fs::path& root, const LayoutOptions& options) {
    mac::Value document = mac::Value(mac::Dictionary{});
    for (const auto& [name, entry] : section.dictionaryValue()) {
        const fs::path rel = checkedName(name);
        const std::string bytes = entry["Zip"].isDictionary()
                                      ? makeStoredZip(entry["Zip"], options.sourceFolder)
                                      : contentOf(entry, options.sourceFolder, "world file " + name);
        // "updates/X.zip" is stored as .sim/files/updates/X.zip and described with the Path
        // files/updates/X.zip, relative to the state folder.
        writeStateFile(root / ".sim", rel, bytes);
        mac::Value described = mac::Value::dictionary(
            {{"Path", (fs::path(kFolder) / rel).string()}, {"Length", static_cast<long long>(bytes.size())}});
        if (entry["MacPath"].isString()) {
            // A second copy at the place in the root where the Mac sees the file; the one in the
            // state folder is what files::path finds.
            writeHostFile(underRoot(root, entry["MacPath"].string()), bytes);
            described.set("MacPath", entry["MacPath"]);
        }
        document.set(rel.string(), std::move(described));
    }
    return document;
}

std::optional<fs::path> files::path(const std::string& name) {
    fs::path rel;
    try {
        rel = checkedName(name);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    const mac::Value entry = mac::WorldState::read(kDocument)[rel.string()];
    const fs::path stored = fs::path(entry["Path"].asString()).lexically_normal();
    // The Path read from the document is checked again: after normalizing it has to start with the
    // files folder, so "files/../x" leads nowhere.
    if (stored.empty() || stored.is_absolute() || *stored.begin() != kFolder)
        return std::nullopt;
    const fs::path file = mac::PlatformRoot::stateFolder() / stored;
    std::error_code ec;
    // A link is not followed and so does not count as a regular file; a missing file or a failed
    // look gives nothing as well.
    if (!fs::is_regular_file(fs::symlink_status(file, ec)))
        return std::nullopt;
    return file;
}

std::optional<std::string> files::read(const std::string& name) {
    const auto file = path(name);
    if (!file)
        return std::nullopt;
    try {
        return readHostFile(*file);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

void files::put(const std::string& name, const std::string& bytes) {
    const fs::path rel = checkedName(name);
    // The bytes are written before the document names them, so a failed write throws and leaves
    // the document as it was.
    writeStateFile(mac::PlatformRoot::stateFolder(), rel, bytes);
    mac::WorldState::update(kDocument, [&](mac::Value& doc) {
        if (!doc.isDictionary())
            doc = mac::Value(mac::Dictionary{});
        doc.set(rel.string(), mac::Value::dictionary({{"Path", (fs::path(kFolder) / rel).string()},
                                                      {"Length", static_cast<long long>(bytes.size())}}));
    });
}

} // namespace sim
