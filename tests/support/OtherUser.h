#pragma once
// Another local user for tests that run as root: shell scripts run as "nobody" (uid and gid 65534, no
// supplementary groups) through setpriv. Elsewhere a test says why it cannot check and passes on.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace testsupport {

inline constexpr uid_t kOtherUserId = 65534;

// Empty when scripts can run as the other user; otherwise why not.
inline std::string whyNoOtherUser() {
    if (::geteuid() != 0)
        return "only root can become another user here";
    if (::access("/usr/bin/setpriv", X_OK) != 0 && ::access("/bin/setpriv", X_OK) != 0)
        return "setpriv is missing";
    return {};
}

// A script running as the other user ("sh -c SCRIPT sh ARGS..."), its standard input and output piped to the
// test. The destructor kills it when it still runs.
class OtherUserScript {
public:
    OtherUserScript(const std::string& script, const std::vector<std::string>& args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> argv = {"setpriv",
                                         "--reuid=" + std::to_string(kOtherUserId),
                                         "--regid=" + std::to_string(kOtherUserId),
                                         "--clear-groups",
                                         "--",
                                         "/bin/sh",
                                         "-c",
                                         script,
                                         "sh"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (auto& a : argv)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::chdir("/");
            ::execvp("setpriv", pointers.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~OtherUserScript() {
        if (in_ >= 0)
            ::close(in_);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }
    OtherUserScript(const OtherUserScript&) = delete;
    OtherUserScript& operator=(const OtherUserScript&) = delete;

    // The next line the script prints (without its end), or what there is after 60 s or at its end.
    std::string readLine() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char c = 0;
            const ssize_t n = ::read(out_, &c, 1);
            if (n <= 0 || c == '\n')
                break;
            line += c;
        }
        return line;
    }
    void writeLine(const std::string& text) {
        const std::string line = text + "\n";
        [[maybe_unused]] const ssize_t n = ::write(in_, line.data(), line.size());
    }
    // Everything it prints until it ends (its standard input closed first), and its exit status (-1 when it did
    // not end normally within 60 s).
    std::string finish(int* status) {
        ::close(in_);
        in_ = -1;
        std::string all;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n > 0)
                all.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                ended = true;
        }
        if (!ended)
            ::kill(pid_, SIGKILL);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        reaped_ = true;
        *status = ended && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return all;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool reaped_ = false;
};

// Runs the script as the other user to its end: what it printed.
inline std::string runAsOtherUser(const std::string& script, const std::vector<std::string>& args) {
    OtherUserScript run(script, args);
    int status = 0;
    return run.finish(&status);
}

// What another user manages on the items given: each file it could open for writing ("wrote PATH") and each
// folder it could make a file in ("planted PATH"). It tries without changing a file's bytes.
inline const char* const kTryToWriteScript = R"(for item in "$@"; do
  if [ -d "$item" ]; then
    ( : > "$item/.planted" ) 2>/dev/null && echo "planted $item" && rm -f "$item/.planted"
  elif [ -f "$item" ] && [ ! -L "$item" ]; then
    ( : >> "$item" ) 2>/dev/null && echo "wrote $item"
  fi
done
exit 0)";

} // namespace testsupport
