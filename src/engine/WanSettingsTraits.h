/*
 * Gives two differently named WAN settings interfaces one common shape, so that a step can be
 * written once as a template and instantiated with CoreWan or DslWan. Both structs hold only
 * types, constants and static functions, so there is no state and no object to create. Settings
 * flow from get into a Current, through copy or fillForTypeChange into an Update, and from there
 * to set. A member added to one struct for shared code is needed in the other under the same name.
 */
#pragma once
// The Ethernet WAN settings methods of the core and DSL-router namespaces, for the steps they share:
// the switch to DHCP, MAC cloning and the PPPoE write.

#include "engine/EthernetWan.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"

#include <cstdint>

namespace wansteps {

struct CoreWan {
    using Current = Zek::Kelmarstrand_HNAP1::GetWanSettingsResponse;
    using Update = Zek::Kelmarstrand_HNAP1::SetWanSettings;
    static constexpr const wchar_t* kGetName = L"GetWanSettings";
    static constexpr const wchar_t* kSetName = L"SetWanSettings";
    // set does not apply this by itself; the caller passes it as the timeout.
    static constexpr std::uint32_t kWriteTimeoutSeconds = 180;
    static std::int32_t get(Zek::Device& device, Current* current) {
        return device.GetWanSettings(current, nullptr, 120);
    }
    static std::int32_t set(Zek::Device& device, const Update& update, std::int32_t* result, std::uint32_t timeout) {
        return device.SetWanSettings(update, result, timeout);
    }
    // The number belongs to this namespace's own enum, so test it only with isDhcp and isPppoe of
    // the same struct.
    static int type(const Current& current) { return current.GetType(); }
    static bool isDhcp(int type) { return type == Zek_HNAP1_WANType_DHCP; }
    // Matches exactly the type that setPppoe writes, so a written update reads back as PPPoE.
    static bool isPppoe(int type) { return type == Zek_HNAP1_WANType_DHCPPPPoE; }
    static void setPppoe(Update* update) { update->SetType(Zek_HNAP1_WANType_DHCPPPPoE); }
    static void fillForTypeChange(const Current& current, Update* update) {
        FillWanSettingsForTypeChange(current, update);
    }
    static void copy(const Current& current, Update* update) { CopyWanSettingsForUpdate(current, update); }
};

struct DslWan {
    using Current = Zek::Zorva_DSLRouter::GetWANSettingsResponse;
    using Update = Zek::Zorva_DSLRouter::SetWANSettings;
    static constexpr const wchar_t* kGetName = L"GetWANSettings";
    static constexpr const wchar_t* kSetName = L"SetWANSettings";
    static constexpr std::uint32_t kWriteTimeoutSeconds = 120;
    static std::int32_t get(Zek::Device& device, Current* current) {
        return device.GetWANSettings(current, nullptr, 120);
    }
    static std::int32_t set(Zek::Device& device, const Update& update, std::int32_t* result, std::uint32_t timeout) {
        return device.SetWANSettings(update, result, timeout);
    }
    static int type(const Current& current) { return current.GetWANType(); }
    static bool isDhcp(int type) { return type == Zek_DSLRouter_WANType_DHCP; }
    static bool isPppoe(int type) { return type == Zek_DSLRouter_WANType_PPPoE; }
    static void setPppoe(Update* update) { update->SetWANType(Zek_DSLRouter_WANType_PPPoE); }
    static void fillForTypeChange(const Current& current, Update* update) {
        FillDSLWANSettingsForTypeChange(current, update);
    }
    static void copy(const Current& current, Update* update) { CopyDSLWANSettingsForUpdate(current, update); }
};

} // namespace wansteps
