// A second process for the metrics store's tests: counts one metric up a number of times in a given
// platform root, then prints "done".
//   metrics-incrementer <root> <application id> <metric> <count>

#include "mac/PlatformRoot.h"
#include "services/HSMetrics.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: metrics-incrementer <root> <application id> <metric> <count>\n");
        return 2;
    }
    mac::PlatformRoot::setPath(argv[1]);
    const int appId = std::atoi(argv[2]);
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i)
        HSMetrics::incrementIntValue(argv[3], appId);
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
