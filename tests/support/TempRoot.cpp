#include "support/TempRoot.h"

#include "mac/Bundle.h"
#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "mac/UserDefaults.h"
#include "world/World.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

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
    std::random_device rd;
    path_ =
        fs::temp_directory_path() / ("rs-root-" + std::to_string(::getpid()) + "-" + std::to_string(rd() % 1000000));
    sim::LayoutOptions options;
    options.sourceFolder = sourceDir();
#ifdef RS_BINARY_DIR
    options.programFolder = RS_BINARY_DIR;
#endif
    sim::layoutRoot(world, path_, options);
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

} // namespace testsupport
