#pragma once
// The run's WAN-type usage metric ("wt" of the router set-up's metrics).

// 0 "Unknown", 1 "DHCP", 2 "PPPoE"; any other index stores nothing.
void RecordWANTypeMetric(int index);

inline constexpr int kWanTypeMetricDHCP = 1;
inline constexpr int kWanTypeMetricPPPoE = 2;
