// maker-sim: serves the maker's web services of a world on loopback until it is stopped (SIGINT or
// SIGTERM), or, when ./run names its lock in RS_RUN_LOCK, until no process holds that lock (world/RunLock.h).
//   maker-sim --root DIR [--world FILE] [--time real|N]
// The services come from the world file's "Maker" section when --world is given, else from the
// platform root's "Maker" world-state document (seeded by sim-world). Their host names go into
// "Endpoints"; every request is appended to the platform journal. Stalls last clock time: real time unless
// --time N makes it N times faster (./run gives Setup and both simulators one scale).

#include "MakerSim.h"

#include "mac/PlatformRoot.h"
#include "serve/ClockOption.h"
#include "serve/StopSignals.h"
#include "world/RunLock.h"
#include "world/World.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    std::string root, world;
    double scale = 1.0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--root" || a == "--world") && i + 1 < argc) {
            (a == "--root" ? root : world) = argv[++i];
        } else if (a == "--time" && i + 1 < argc && simserve::parseTimeOption(argv[i + 1])) {
            scale = *simserve::parseTimeOption(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: maker-sim --root DIR [--world FILE] [--time real|N]\n");
            return 2;
        }
    }
    if (root.empty()) {
        std::fprintf(stderr, "maker-sim: --root is required\n");
        return 2;
    }
    mac::PlatformRoot::setPath(root);

    simserve::blockStopSignals();
    simserve::applyTimeScale(scale);

    std::unique_ptr<simmaker::MakerSim> maker;
    try {
        const mac::Value section = sim::worldSection(world, "Maker");
        if (!section.isDictionary())
            throw std::runtime_error("the world has no Maker section");
        auto options = simmaker::MakerOptions::fromSection(section);
        options.worldState = true;
        options.platformJournal = true;
        maker = std::make_unique<simmaker::MakerSim>(std::move(options));
        maker->start();
        std::printf("maker-sim: http %s:%d https %s:%d\n", maker->loopback().c_str(), maker->httpPort(),
                    maker->loopback().c_str(), maker->httpsPort());
        for (const auto& host : maker->hostNames())
            std::printf("maker-sim: serving %s\n", host.c_str());
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "maker-sim: %s\n", e.what());
        return 1;
    }

    // Started by ./run, it also ends once the run and its guard are both gone.
    simserve::waitForStopSignal(&sim::startingRunLives);
    maker->stop();
    return 0;
}
