#include "markupview/MarkupScratchRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "mac/PlatformRoot.h"
#include "mac/UrlParts.h"
#include "mac/XmlParser.h"
#include "zinq/parser/ZinqParserImp.h"

namespace fs = std::filesystem;

const std::uintmax_t MarkupScratchRoot::kMaximumCopiedBytes = ZinqParserImp::kMaximumLoadBytes;

namespace {

constexpr const char* kNewLockName = ".viewer.lock-new";
constexpr const char* kResourceIdAttribute = "ResourceId";

std::optional<std::string> plainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

// The file of the page's folder an attribute value names: a plain name, after "file:" (an image's) or as a file
// URL of the page folder (a web browser's), without a "?" part (an image's overrides). A binding ("~") names
// nothing it can be told from.
std::optional<std::string> namedFile(std::string value) {
    if (value.empty() || value.front() == '~')
        return std::nullopt;
    if (value.starts_with("file://")) {
        const std::optional<std::string> path = mac::pathForFileURL(value);
        const std::string folder = std::string(MarkupScratchRoot::kPageFolder) + "/";
        if (!path || !path->starts_with(folder))
            return std::nullopt;
        value = path->substr(folder.size());
    } else if (value.starts_with("file:")) {
        value.erase(0, 5);
    }
    return plainName(value.substr(0, value.find('?')));
}

// The files a page and its includes name, copied from the page's folder into the root's page folder within
// one budget of bytes.
class NamedFileCopy {
public:
    NamedFileCopy(int source, int target, fs::path sourceFolder)
        : source_(source), target_(target), sourceFolder_(std::move(sourceFolder)) {}

    // A folder whose files the page may name too (looked in after the page's own, in the order added); the
    // descriptor stays the caller's.
    void alsoFrom(int folder, fs::path shown) { others_.push_back({folder, std::move(shown)}); }

    // Copies the page, then every file it and its includes name; false with error when one passes the budget
    // or cannot be copied.
    bool copyPage(const std::string& page, std::string& error) {
        std::deque<std::string> markup{page};
        taken_.insert(page);
        for (bool first = true; !markup.empty(); first = false) {
            const std::string name = markup.front();
            markup.pop_front();
            std::string bytes;
            if (!copy(name, first, &bytes, error))
                return false;
            std::vector<std::pair<std::string, bool>> named;
            mac::XmlParser parser;
            parser.didStartElement = [&](const std::string&, const mac::XmlAttributes& attributes) {
                for (const auto& [attribute, value] : attributes)
                    if (const std::optional<std::string> file = namedFile(value))
                        named.emplace_back(*file, attribute == kResourceIdAttribute);
            };
            // A page that is not well-formed is the load's to report; what was read of it still counts.
            parser.parse(bytes);
            for (const auto& [file, isMarkup] : named) {
                if (!taken_.insert(file).second)
                    continue;
                if (isMarkup)
                    markup.push_back(file); // read for names of its own in its turn
                else if (!copy(file, false, nullptr, error))
                    return false;
            }
        }
        return true;
    }

private:
    // Copies one plain file (never through a link), its bytes kept when asked for. A named file that is
    // missing or no plain file is left out (the load says what it misses); the page itself must be there.
    bool copy(const std::string& name, bool required, std::string* kept, std::string& error) {
        fs::path shown = sourceFolder_ / name;
        mac::FileDescriptor in = openPlain(source_, name);
        // The page itself is the page folder's; a file it names may be another folder's.
        for (std::size_t i = 0; !in && !required && i < others_.size(); ++i)
            if ((in = openPlain(others_[i].first, name)))
                shown = others_[i].second / name;
        struct stat st {};
        if (!in || ::fstat(in.get(), &st) != 0) {
            if (required)
                error = "the markup file " + shown.string() + " could not be read";
            return !required;
        }
        if (static_cast<std::uintmax_t>(st.st_size) > MarkupScratchRoot::kMaximumCopiedBytes - spent_)
            return passed(shown, error);
        mac::FileDescriptor out(
            ::openat(target_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out) {
            error = "no copy of " + shown.string() + " could be made: " + std::strerror(errno);
            return false;
        }
        // Read to its end, however it grew since it was looked at, but never past the budget.
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = "the file " + shown.string() + " could not be read: " + std::strerror(errno);
                return false;
            }
            if (n == 0)
                break;
            if (static_cast<std::uintmax_t>(n) > MarkupScratchRoot::kMaximumCopiedBytes - spent_)
                return passed(shown, error);
            spent_ += static_cast<std::uintmax_t>(n);
            if (kept)
                kept->append(buffer, static_cast<std::size_t>(n));
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0) {
                    error = "no copy of " + shown.string() + " could be made: " + std::strerror(errno);
                    return false;
                }
                done += w;
            }
        }
        if (!out.close()) {
            error = "no copy of " + shown.string() + " could be made: " + std::strerror(errno);
            return false;
        }
        return true;
    }

    // The plain file of that name in the folder, opened without following a link; none for anything else.
    static mac::FileDescriptor openPlain(int folder, const std::string& name) {
        mac::FileDescriptor in(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (in && (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)))
            return mac::FileDescriptor();
        return in;
    }

    bool passed(const fs::path& shown, std::string& error) const {
        error = "the page, its includes and the files they name are more than " +
                std::to_string(MarkupScratchRoot::kMaximumCopiedBytes) + " bytes (passed in " + shown.string() +
                "): nothing is shown";
        return false;
    }

    int source_;
    int target_;
    fs::path sourceFolder_;
    std::vector<std::pair<int, fs::path>> others_;
    std::uintmax_t spent_ = 0;
    // The names copied or on their way.
    std::set<std::string> taken_;
};

// Whether a folder of ours belongs to a viewer that died: its lock is there and nobody holds it. A viewer makes
// its lock a plain file, so a lock that is anything else (a link, wherever it leads) is no living viewer's; it is
// looked at, never opened through.
bool belongsToADeadViewer(int root) {
    struct stat lockStatus {};
    if (::fstatat(root, MarkupScratchRoot::kLockName, &lockStatus, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISREG(lockStatus.st_mode))
        return true;
    const mac::FileDescriptor lock(
        ::openat(root, MarkupScratchRoot::kLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
}

// Removes the folders of viewers that died without ending: ours, whose lock nobody holds. A folder whose lock
// is not there yet (a viewer making it) or is held (a living viewer) is left alone. The removal goes through the
// temporary folder's descriptor and removes links, never following one.
void removeStaleRoots(const fs::path& temporaryFolder) {
    const mac::FileDescriptor folder(::open(temporaryFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int listFd = folder ? ::dup(folder.get()) : -1;
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(MarkupScratchRoot::kFolderPrefix))
            continue;
        const mac::FileDescriptor root(
            ::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!root || ::fstat(root.get(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        if (belongsToADeadViewer(root.get()))
            stale.push_back(name);
    }
    ::closedir(list);
    for (const std::string& name : stale)
        mac::removeTreeAt(folder.get(), name);
}

// The lock of a new root, held until the viewer ends: made under another name and locked first, so that no
// other viewer ever finds it unlocked while this one lives.
mac::FileDescriptor holdLock(const fs::path& folder) {
    const mac::FileDescriptor root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    mac::FileDescriptor lock(
        root ? ::openat(root.get(), kNewLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1);
    if (!lock || ::flock(lock.get(), LOCK_EX) != 0 ||
        ::renameat(root.get(), kNewLockName, root.get(), MarkupScratchRoot::kLockName) != 0)
        return mac::FileDescriptor();
    return lock;
}

} // namespace

std::unique_ptr<MarkupScratchRoot> MarkupScratchRoot::make(const fs::path& file, std::string& error,
                                                           const fs::path& temporaryFolder,
                                                           const std::vector<fs::path>& alsoFrom) {
    removeStaleRoots(temporaryFolder);
    std::string pattern = (temporaryFolder / (std::string(kFolderPrefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error = "no temporary folder could be made for " + file.string();
        return nullptr;
    }
    const fs::path folder(name.data());
    mac::FileDescriptor lock = holdLock(folder);
    const fs::path pages = folder / (kPageFolder + 1);
    const mac::FileDescriptor source(::open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const mac::FileDescriptor target(
        ::mkdir(pages.c_str(), 0700) == 0 ? ::open(pages.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1);
    bool copied = false;
    if (!lock || !target)
        error = "no temporary folder could be made for " + file.string();
    else if (!source)
        error = "the folder of " + file.string() + " could not be read";
    else {
        NamedFileCopy copy(source.get(), target.get(), file.parent_path());
        std::vector<mac::FileDescriptor> others;
        for (const fs::path& folder : alsoFrom) {
            others.emplace_back(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (others.back())
                copy.alsoFrom(others.back().get(), folder);
        }
        copied = copy.copyPage(file.filename().string(), error);
    }
    if (!copied) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        return nullptr;
    }
    const fs::path previous = mac::PlatformRoot::path();
    mac::PlatformRoot::setPath(folder);
    return std::unique_ptr<MarkupScratchRoot>(new MarkupScratchRoot(
        folder, std::move(lock), previous, std::string(kPageFolder) + "/" + file.filename().string()));
}

MarkupScratchRoot::MarkupScratchRoot(fs::path folder, mac::FileDescriptor lock, fs::path previous, std::string location)
    : folder_(std::move(folder)), lock_(std::move(lock)), previous_(std::move(previous)),
      location_(std::move(location)) {}

MarkupScratchRoot::~MarkupScratchRoot() {
    mac::PlatformRoot::setPath(previous_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
}
