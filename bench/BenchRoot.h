#pragma once
// A platform root of the benchmark's own in /tmp, made current, with the login user's Library/Logs for the
// application log; removed at the end.

#include "mac/Host.h"
#include "mac/PlatformRoot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <stdlib.h>

class BenchRoot {
public:
    BenchRoot() {
        char pattern[] = "/tmp/rs-bench-root-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::fprintf(stderr, "cannot make a platform root\n");
            std::exit(1);
        }
        path_ = pattern;
        mac::PlatformRoot::setPath(path_);
        mac::Host::reload();
        std::filesystem::create_directories(mac::PlatformRoot::map(mac::Host::libraryFolder() + "/Logs"));
    }
    ~BenchRoot() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchRoot(const BenchRoot&) = delete;
    BenchRoot& operator=(const BenchRoot&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
