#pragma once
// A temporary platform root laid out from a world file, made current for the test's lifetime. The folder goes
// with the object, and with a constructor that throws (a world that cannot be laid out); a process that ends
// past the destructor (std::exit in a death test's child) removes it before.

#include <filesystem>
#include <string>
#include <vector>

#include "mac/Value.h"

namespace testsupport {

class TempRoot {
public:
    // Lays out sim/worlds/small.plist (or the given world) into a fresh temporary folder of its own (mkdtemp:
    // mode 0700, a name no one can guess and make first).
    TempRoot();
    explicit TempRoot(const mac::Value& world);
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Host path of a Mac path inside this root.
    std::filesystem::path host(const std::string& macPath) const;
    std::string readFile(const std::string& macPath) const;
    void writeFile(const std::string& macPath, const std::string& contents) const;
    // A shell script the owner may run, for stand-in tools in tests.
    void writeExecutable(const std::string& macPath, const std::string& scriptBody) const;
    // Makes this root the current one again, with the process's view of its host, main bundle and
    // user defaults as a new root has them.
    void makeCurrent() const;

    static mac::Value smallWorld();
    static std::filesystem::path sourceDir();

    // Runs a program (a test program with a filter, unsharded) with a temporary folder of its own and waits for
    // it and every process it started; what they left there. Its exit status goes to status (-1 when it did
    // not exit).
    static std::vector<std::filesystem::path> leftBehindBy(const std::vector<std::string>& argv, int& status);

private:
    void init(const mac::Value& world);
    std::filesystem::path path_;
};

} // namespace testsupport
