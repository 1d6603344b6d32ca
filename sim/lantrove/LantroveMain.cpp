// sim-lantrove: the stand-in for the installed management tool "Lantrove", the program the set-up's success page
// starts (the bundle's executable, /Applications/Tarvolk Rurarud.app/Contents/MacOS/Lantrove). It only shows that
// it was started: a line on standard output naming the bundle it was started from, and a journal entry of kind
// "LantroveStarted" (members "Bundle" and "Arguments") in the platform root's journal. It writes nothing else.
// Without a platform root (RS_PLATFORM_ROOT) it says so on standard error and ends with status 1.

#include "mac/Journal.h"
#include "mac/Value.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* root = std::getenv("RS_PLATFORM_ROOT");
    if (!root || !*root) {
        std::fprintf(stderr, "Lantrove: no platform root (RS_PLATFORM_ROOT) to run in\n");
        return 1;
    }
    const char* bundle = std::getenv("RS_MAIN_BUNDLE");
    mac::Value arguments(mac::Array{});
    for (int i = 1; i < argc; ++i)
        arguments.append(std::string(argv[i]));
    mac::Journal::record("LantroveStarted", mac::Value::dictionary({{"Bundle", std::string(bundle ? bundle : "")},
                                                                    {"Arguments", arguments}}));
    std::printf("Lantrove (the management tool's demo stand-in) started from %s.\n",
                bundle && *bundle ? bundle : "no bundle");
    return 0;
}
