#pragma once
// The kind of router the engine found on the WAN side, or the user said they have. The values are
// stored and compared as numbers; the pages bind their names.

#include <cstdint>

enum class RouterType : std::int32_t {
    Router = 0,        // Ethernet WAN
    DSLRouterRJ11 = 1, // modem-router on its telephone-line port
    DSLRouterRJ45 = 2, // modem-router whose WAN is on its Ethernet port
    UnknownRouter = 3,
};
