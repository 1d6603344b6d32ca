// sim-world: lays out a platform root from a world file.
//   sim-world layout --world FILE --root DIR [--source DIR] [--programs DIR] [--keep] [--scenario FILE]
//                    [--language CODE]
// A scenario file (world/DemoScenario.h) changes the world before it is laid out; --language makes the
// Mac prefer that language (first among its preferred languages). The root must be a
// missing or empty folder or an earlier world's root; any other folder is refused untouched (status 2; other
// failures: status 1).

#include "mac/ConfinedTree.h"
#include "world/DemoScenario.h"
#include "world/World.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "layout") != 0) {
        std::fprintf(stderr, "usage: sim-world layout --world FILE --root DIR [--source DIR] [--programs DIR] [--keep] "
                             "[--scenario FILE] [--language CODE]\n");
        return 2;
    }
    std::string world, root, scenario;
    std::optional<std::string> language;
    sim::LayoutOptions options;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "sim-world: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--world")
            world = next();
        else if (a == "--root")
            root = next();
        else if (a == "--source")
            options.sourceFolder = next();
        else if (a == "--programs")
            options.programFolder = next();
        else if (a == "--scenario")
            scenario = next();
        else if (a == "--language")
            language = next();
        else if (a == "--keep")
            options.fresh = false;
        else {
            std::fprintf(stderr, "sim-world: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (world.empty() || root.empty()) {
        std::fprintf(stderr, "sim-world: --world and --root are required\n");
        return 2;
    }
    // A world is laid out afresh for every run and nothing of it must outlive a crash of the machine: its
    // files are not flushed to the disk one by one.
    mac::setReplacedFilesReachDisk(false);
    try {
        mac::Value laidOut = sim::loadWorld(world);
        if (!scenario.empty())
            laidOut = sim::applyDemoScenario(laidOut, sim::loadDemoScenario(scenario));
        if (language)
            laidOut = sim::preferLanguage(laidOut, *language);
        sim::layoutRoot(laidOut, root, options);
    } catch (const sim::RefusedRoot& e) {
        std::fprintf(stderr, "sim-world: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sim-world: %s\n", e.what());
        return 1;
    }
    std::printf("Platform root laid out at %s\n", root.c_str());
    return 0;
}
