// sim-systool <tool> [arguments...]: the stand-in for the system tools the privileged helper runs
// ("launchctl", "chflags", "xattr", "diskutil"). The helper finds this program beside its own and
// never runs a file of the root in its place. It records what it was asked in the journal (kind
// "SystemTool": "Tool" and "Arguments") and succeeds; the simulated Mac has no daemons to load,
// no flags or attributes beyond those the helper handles itself, and no disks to describe.

#include "mac/Journal.h"

#include <cstdio>
#include <set>
#include <string>

int main(int argc, char** argv) {
    static const std::set<std::string> kTools = {"launchctl", "chflags", "xattr", "diskutil"};
    if (argc < 2 || !kTools.count(argv[1])) {
        std::fprintf(stderr, "usage: sim-systool launchctl|chflags|xattr|diskutil [arguments...]\n");
        return 64;
    }
    mac::Value arguments(mac::Array{});
    for (int i = 2; i < argc; ++i)
        arguments.append(std::string(argv[i]));
    mac::Journal::record("SystemTool",
                         mac::Value::dictionary({{"Tool", std::string(argv[1])}, {"Arguments", arguments}}));
    return 0;
}
