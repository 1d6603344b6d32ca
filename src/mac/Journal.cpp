#include "mac/Journal.h"

#include "mac/Clock.h"
#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mac {

namespace {
// One entry is "<byte count>\n<XML property list>\n", written with one append under an exclusive lock.
// The journal is 0600 in the 0700 state folder; what it records never holds a secret in clear
// (callers record secretDigest instead).
bool appendLocked(const std::filesystem::path& path, const std::string& bytes) {
    PlatformRoot::makePrivateFolders(path.parent_path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Another reader than the world's own processes has no business here.
    ::fchmod(fd, 0600);
    ::flock(fd, LOCK_EX);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return done == bytes.size();
}
} // namespace

std::filesystem::path Journal::file() {
    return PlatformRoot::stateFolder() / "journal";
}

void Journal::record(const std::string& kind, Value details) {
    if (!details.isDictionary())
        details = Value::dictionary({{"Value", details}});
    details.set("Kind", kind);
    details.set("Process", static_cast<long long>(::getpid()));
    details.set("Time", Date::fromUnix(std::chrono::duration<double>(Clock::wallNow().time_since_epoch()).count()));
    std::string xml = serializePlist(details);
    appendLocked(file(), std::to_string(xml.size()) + "\n" + xml + "\n");
}

std::vector<Value> Journal::entries(const std::string& kind) {
    std::vector<Value> out;
    std::ifstream in(file(), std::ios::binary);
    if (!in)
        return out;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    std::size_t pos = 0;
    while (pos < all.size()) {
        auto nl = all.find('\n', pos);
        if (nl == std::string::npos)
            break;
        std::size_t len = std::strtoul(all.c_str() + pos, nullptr, 10);
        if (nl + 1 + len > all.size())
            break;
        if (auto v = tryParsePlist(all.substr(nl + 1, len)))
            if (kind.empty() || (*v)["Kind"].asString() == kind)
                out.push_back(std::move(*v));
        pos = nl + 1 + len + 1;
    }
    return out;
}

void Journal::clear() {
    std::error_code ec;
    std::filesystem::remove(file(), ec);
}

} // namespace mac
