#pragma once
// One DSL provider's line parameters and the providers of one region, as the bundle's ISP database
// gives them and the DSL pages choose them.

#include <cstdint>
#include <string>
#include <vector>

struct DslIspSettings {
    std::wstring name;
    std::int32_t internetType = 0; // 0 PPPoE, 1 PPPoA, 2 IPoA, 3 RFC 1483 bridged, 5 RFC 1483 routed
    std::uint32_t vpi = 0;
    std::uint32_t vci = 0;
    std::int32_t multiplexing = 0; // 0 LLC, 1 VC
};

struct DslIspRegion {
    std::wstring code;
    std::vector<DslIspSettings> isps; // in file order
};
