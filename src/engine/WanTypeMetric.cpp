/*
 * Turns a WAN-type index into its metric string, checking the range before reading the table.
 */
#include "engine/WanTypeMetric.h"

#include "setup/services/HSMetrics.h"

void RecordWANTypeMetric(int index) {
    static constexpr const char* kNames[] = {"Unknown", "DHCP", "PPPoE"};
    if (index < 0 || index > 2)
        return;
    HSMetrics::setStringValue(std::string(kNames[index]), "wt", HSMetrics::kRouterSetup);
}
