// The "/usr/bin/unzip" stand-in for tasks the application runs as the user: the helper's own
// unpacking (HelperUnzip.cpp), confined to the platform root named by RS_PLATFORM_ROOT, with relative
// operands read from the working folder's Mac path. It prints what it did and answers unzip's
// statuses (0 done, 1 with warnings such as a refused entry, 9 and 10 for a bad archive or usage).

#include "HelperFileOps.h"
#include "mac/PlatformRoot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* root = std::getenv("RS_PLATFORM_ROOT");
    if (!root || !*root) {
        std::cerr << "unzip: RS_PLATFORM_ROOT is not set\n";
        return 9;
    }
    mac::PlatformRoot::setPath(root);
    std::optional<std::string> folder;
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec) {
        std::string mac = mac::PlatformRoot::macPathOf(cwd);
        if (!mac.empty())
            folder = mac;
    }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const helper::ToolResult result = helper::runUnzipTool(arguments, folder, helper::UnzipAs::User);
    std::cout << result.standardOut;
    std::cerr << result.standardError;
    return result.exitStatus;
}
