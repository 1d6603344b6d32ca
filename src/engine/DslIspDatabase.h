#pragma once
// The bundle's database of DSL providers: regions holding providers with their line parameters (the
// resource "isp" of type "xml"). The reader is the event-driven XML parser's delegate and appends
// what it reads to a region list its caller owns.
//
// The file: "region" (attribute "code") holds "isp" elements (attribute "name"), each with
// "internettype" ("pppoe", "pppoa", "ipoa", "1483bridged", "1483routed"), "vpi", "vci" (decimal) and
// "multiplexing" ("llc", "vc"). The document element may have any name; other elements and
// attributes are ignored; texts are compared with white space trimmed at both ends.

#include "engine/DslIspSettings.h"
#include "engine/VazavevAduroroShared.h"
#include "mac/XmlParser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ParseIspList's answer when the bundle carries no ISP file.
inline constexpr std::int32_t kIspListMissing = 0x7FFF;

class DslIspDatabase {
public:
    // Keeps the caller's list (not owned); what is read is appended to it, in file order.
    explicit DslIspDatabase(std::vector<DslIspRegion>* regions) : regions_(regions) {}

    // Reads the main bundle's ISP file: 0 once it was parsed (a malformed file keeps the entries
    // completed before the fault), kIspListMissing when there is none.
    std::int32_t ParseIspList();
    std::vector<DslIspRegion>* GetIspList() const { return regions_; }

    // The parser's delegate.
    void didStartElement(const std::string& name, const mac::XmlAttributes& attributes);
    void foundCharacters(std::string_view characters);
    void didEndElement(const std::string& name);
    // Trims white space and line breaks from both ends of the collected text.
    void trimString();

private:
    std::optional<std::string> currentProperty_; // the text collected for the current element
    std::optional<DslIspSettings> currentIsp_;   // the provider being read
    std::optional<DslIspRegion> currentRegion_;  // the region being read
    std::vector<DslIspRegion>* regions_;         // the caller's list
};

// Fills the record's region list from the bundle's ISP file when it is empty: kSetupResultCancelled
// when the owner is cancelling after the read, else 0 (a list that holds entries is kept as it is).
SetupResultCode LoadIspDatabase(VazavevAduroroShared* shared);
