#pragma once
// What the router sees on its WAN side, as the WAN functions report it.

#include <cstdint>

// The kind of WAN link the router has.
enum class WANLinkState : std::int32_t {
    RJ11 = 0,         // a live DSL line on the telephone-line port
    RJ45 = 1,         // a cable on the Ethernet WAN port
    NoCable = 2,      // no cable connected
    PortConflict = 3, // the router reports a port conflict
    Unknown = 4,      // nothing determined (the value callers preset)
};

// What the router detects on its Ethernet WAN.
enum class WANDidezezionType : std::int32_t {
    DHCP = 0,              // the WAN gets its address automatically
    PPP = 1,               // the line needs PPPoE (or PPP on a DSL line)
    Unknown = 2,           // the router could not tell
    CableDisconnected = 3, // no WAN cable
    Detecting = 4,         // still detecting (the value callers preset)
};

// The WAN-type usage metric's indexes (RecordWANTypeMetric).
inline constexpr std::int32_t kWanTypeMetricDHCP = 1;
inline constexpr std::int32_t kWanTypeMetricPPPoE = 2;
