#include "support/TempRoot.h"

#include "mac/Bundle.h"
#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "mac/UserDefaults.h"
#include "world/World.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

fs::path TempRoot::sourceDir() {
    if (const char* env = std::getenv("RS_SOURCE_DIR"); env && *env)
        return env;
#ifdef RS_SOURCE_DIR
    return RS_SOURCE_DIR;
#else
    return fs::current_path();
#endif
}

mac::Value TempRoot::smallWorld() {
    return sim::loadWorld(sourceDir() / "sim" / "worlds" / "small.plist");
}

TempRoot::TempRoot() {
    init(smallWorld());
}
TempRoot::TempRoot(const mac::Value& world) {
    init(world);
}

void TempRoot::init(const mac::Value& world) {
    // A folder no one else may enter, under a name no one can guess and take first.
    std::string pattern = (fs::temp_directory_path() / "rs-root-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary platform root in " + fs::temp_directory_path().string() +
                                 ": " + std::strerror(errno));
    path_ = pattern;
    sim::LayoutOptions options;
    options.sourceFolder = sourceDir();
#ifdef RS_BINARY_DIR
    options.programFolder = RS_BINARY_DIR;
#endif
    try {
        sim::layoutRoot(world, path_, options);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws.
        std::error_code ec;
        fs::remove_all(path_, ec);
        throw;
    }
    makeCurrent();
}

void TempRoot::makeCurrent() const {
    mac::PlatformRoot::setPath(path_);
    mac::Host::reload();
    mac::Bundle::setMainBundlePath("");
    mac::UserDefaults::standard().reset();
}

TempRoot::~TempRoot() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    mac::PlatformRoot::setPath({});
    mac::Host::reload();
    mac::UserDefaults::standard().reset();
}

fs::path TempRoot::host(const std::string& macPath) const {
    return mac::PlatformRoot::map(macPath);
}

std::string TempRoot::readFile(const std::string& macPath) const {
    std::ifstream in(host(macPath), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void TempRoot::writeFile(const std::string& macPath, const std::string& contents) const {
    auto p = host(macPath);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << contents;
}

void TempRoot::writeExecutable(const std::string& macPath, const std::string& scriptBody) const {
    writeFile(macPath, "#!/bin/sh\n" + scriptBody);
    fs::permissions(host(macPath), fs::perms::owner_all);
}

std::vector<fs::path> TempRoot::leftBehindBy(const std::vector<std::string>& argv, int& status) {
    std::string pattern = (fs::temp_directory_path() / "rs-tmp-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
    const fs::path folder = pattern;
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (auto& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);
    // Not this shard's share of the cases (GTEST_SHARD_INDEX): the ones its filter names.
    std::vector<std::string> variables{"TMPDIR=" + folder.string()};
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view text(*variable);
        if (text.rfind("TMPDIR=", 0) != 0 && text.rfind("GTEST_", 0) != 0)
            variables.emplace_back(text);
    }
    std::vector<char*> env;
    for (auto& variable : variables)
        env.push_back(variable.data());
    env.push_back(nullptr);
    // A reaper between: every process the program starts becomes its child when its parent ends, and it ends
    // once the last of them has; it ends as the program did. Only calls that are safe after a fork of a process
    // with threads.
    const pid_t reaper = ::fork();
    if (reaper == 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        const pid_t program = ::fork();
        if (program == 0) {
            ::execve(args[0], args.data(), env.data());
            ::_exit(127);
        }
        int raw = 0, each = 0;
        for (pid_t ended; (ended = ::waitpid(-1, &each, 0)) != -1 || errno == EINTR;)
            if (ended == program)
                raw = each;
        if (program < 0 || WIFEXITED(raw))
            ::_exit(program < 0 ? 127 : WEXITSTATUS(raw));
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        ::sigaction(WTERMSIG(raw), &plain, nullptr);
        ::kill(::getpid(), WTERMSIG(raw));
        ::_exit(128 + WTERMSIG(raw));
    }
    int raw = 0;
    status = reaper > 0 && ::waitpid(reaper, &raw, 0) == reaper && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::vector<fs::path> left;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        left.push_back(entry.path());
    fs::remove_all(folder, ec);
    return left;
}

} // namespace testsupport
