#pragma once
// The update catalogue of the world's "Maker" section: which software package and which firmware
// image the update service offers, by product type or router model and the installed version.
//
//   Update = {
//     Software = ( { Type = "Ktx-Vd52"; Version = "1.5"; File = "updates/Rurarud-1.5.zip";
//                    URI = (optional); Checksum = (optional text); Always = (optional bool) } );
//     Firmware = ( { Model = "Tw373"; HardwareVersion = "2" (optional); Version = "2.1.40.140000";
//                    File = ...; URI; Checksum; Always; GUID = (optional: answered instead of the
//                    request's); PageURL = (optional: where the upgrade check redirects) } );
//   }
// Of the matching entries the highest version is offered when it is newer than the installed one
// (or always, with Always). URI defaults to http://<Download host>/<File>, Checksum to the decimal
// CRC-32 of the world file (0 when the world has no such file).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mac/Value.h"

namespace simmaker {

// Up to four dot-separated whole numbers; a part that is not a number counts as 0.
std::array<std::uint64_t, 4> parseVersion(std::string_view text);
// <0, 0 or >0 as a is lower than, equal to or higher than b.
int compareVersions(std::string_view a, std::string_view b);

struct Offer {
    std::string version;
    std::string uri;
    std::string checksum;
    mac::Value entry;
};

// section: the "Maker" section; hosts: its host names by role (sim::makerHosts).
std::optional<Offer> softwareOffer(const mac::Value& section, const mac::Value& hosts, const std::string& type,
                                   const std::string& installedVersion);
std::optional<Offer> firmwareOffer(const mac::Value& section, const mac::Value& hosts, const std::string& model,
                                   const std::string& hardwareVersion, const std::string& currentVersion);

} // namespace simmaker
