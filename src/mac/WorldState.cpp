/*
 * Keeps each named document as an XML property list in the state folder, beside a lock file and a
 * generation counter of the same name. A change takes the lock, writes the document and then
 * raises the counter, so a reader that sees a new generation finds the document already replaced.
 * Reads of the document and of the counter take no lock.
 */
#include "mac/WorldState.h"

#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace mac {

namespace fs = std::filesystem;

namespace {

// Documents may hold the world's passwords and keys (the Wi-Fi networks, the routers' overrides).
constexpr mode_t kDocumentMode = 0600;

// The name becomes part of a file name, so ".." is refused anywhere in it, even in "a..b".
void checkName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        throw std::invalid_argument("bad world state name: " + name);
}

// An exclusive lock on a side file, held for one read-modify-write.
class FileLock {
public:
    explicit FileLock(const fs::path& path) {
        // The folder has to exist before the open, since O_CREAT makes only the file itself.
        PlatformRoot::makePrivateFolders(path.parent_path());
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

fs::path lockFile(const std::string& name) {
    return PlatformRoot::stateFolder() / "state" / (name + ".lock");
}
fs::path generationFile(const std::string& name) {
    return PlatformRoot::stateFolder() / "state" / (name + ".gen");
}

// Call with the document's lock held: reading and writing are separate steps here, and two
// unlocked callers could both turn 4 into 5. A missing counter starts at 1.
void bumpGeneration(const std::string& name) {
    auto gen = readPlistFile(generationFile(name));
    std::int64_t next = gen ? gen->asInteger() + 1 : 1;
    writePlistFile(generationFile(name), Value(static_cast<long long>(next)), PlistFormat::Xml, nullptr, kDocumentMode);
}

} // namespace

fs::path WorldState::file(const std::string& name) {
    checkName(name);
    return PlatformRoot::stateFolder() / "state" / (name + ".plist");
}

Value WorldState::read(const std::string& name) {
    auto v = readPlistFile(file(name));
    return v ? *v : Value();
}

Value WorldState::update(const std::string& name, const std::function<void(Value&)>& fn) {
    FileLock lock(lockFile(name));
    Value doc = read(name);
    // Runs with the lock held, so fn must not update or write the same name: the second lock would
    // wait for this one forever. If fn throws, nothing is saved and the lock is released.
    fn(doc);
    writePlistFile(file(name), doc, PlistFormat::Xml, nullptr, kDocumentMode);
    bumpGeneration(name);
    return doc;
}

void WorldState::write(const std::string& name, const Value& document) {
    FileLock lock(lockFile(name));
    writePlistFile(file(name), document, PlistFormat::Xml, nullptr, kDocumentMode);
    bumpGeneration(name);
}

std::uint64_t WorldState::generation(const std::string& name) {
    checkName(name);
    auto gen = readPlistFile(generationFile(name));
    // 0 stands for no counter yet, as the first change writes 1.
    return gen ? static_cast<std::uint64_t>(gen->asInteger()) : 0;
}

} // namespace mac
