// router-sim: serves every router of a world on loopback until it is stopped (SIGINT or SIGTERM), or, when ./run
// names its lock in RS_RUN_LOCK, until no process holds that lock (world/RunLock.h).
//   router-sim --root DIR [--world FILE] [--scenarios DIR] [--time real|N]
// Routers come from the world file's "Routers" section when --world is given, else from the
// platform root's "Routers" world-state document. Each call is appended to the platform journal.
// Reboots last clock time: real time unless --time N makes it N times faster
// (./run gives Setup and both simulators one scale).

#include "RouterSim.h"

#include "mac/PlatformRoot.h"
#include "serve/ClockOption.h"
#include "serve/StopSignals.h"
#include "world/RunLock.h"
#include "world/World.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string root, world, scenarios;
    double scale = 1.0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--root" || a == "--world" || a == "--scenarios") && i + 1 < argc) {
            (a == "--root" ? root : a == "--world" ? world : scenarios) = argv[++i];
        } else if (a == "--time" && i + 1 < argc && simserve::parseTimeOption(argv[i + 1])) {
            scale = *simserve::parseTimeOption(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: router-sim --root DIR [--world FILE] [--scenarios DIR] [--time real|N]\n");
            return 2;
        }
    }
    if (root.empty() && world.empty()) {
        std::fprintf(stderr, "router-sim: --root or --world is required\n");
        return 2;
    }
    if (!root.empty())
        mac::PlatformRoot::setPath(root);

    simserve::blockStopSignals();
    simserve::applyTimeScale(scale);

    std::vector<std::unique_ptr<simrouter::RouterSim>> routers;
    try {
        const mac::Value entries = sim::worldSection(world, "Routers");
        if (!entries.isArray() || entries.size() == 0)
            throw std::runtime_error("the world has no routers");
        for (const auto& entry : entries.arrayValue()) {
            auto options = simrouter::RouterOptions::fromWorldEntry(entry, scenarios);
            options.worldState = true;
            options.platformJournal = true;
            auto router = std::make_unique<simrouter::RouterSim>(std::move(options));
            router->start();
            std::printf("router-sim: %s -> %s:%d\n", router->endpointKey().c_str(), router->loopback().c_str(),
                        router->loopbackPort());
            routers.push_back(std::move(router));
        }
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "router-sim: %s\n", e.what());
        return 1;
    }

    // Started by ./run, it also ends once the run and its guard are both gone.
    simserve::waitForStopSignal(&sim::startingRunLives);
    for (auto& r : routers)
        r->stop();
    return 0;
}
