#pragma once
// The catalog information of a file-system item (FSGetCatalogInfo / FSSetCatalogInfo stand-in) that
// the system uses, kept in extended attributes of the item inside the platform root so that it moves
// with the item:
// - the 16-bit node flags in "user.mac.nodeflags" (decimal text; absent means 0); bit 0 is the
//   Finder's locked flag;
// - the Finder information in "user.mac.finderinfo": 32 bytes laid out as the Finder keeps them
//   (file type, creator, Finder flags, location, then 16 bytes of extended information), big-endian;
//   absent means all zero.
// Paths are Mac paths; nothing outside the root is ever touched.

#include "mac/MacErrors.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace mac {

inline constexpr const char* kNodeFlagsAttribute = "user.mac.nodeflags";
inline constexpr uint16_t kNodeLockedMask = 0x0001;

// The node flags of an item; none when it does not exist or they cannot be read.
std::optional<uint16_t> readNodeFlags(const std::string& macPath);

// Replaces the node flags of an existing item; true on success.
bool writeNodeFlags(const std::string& macPath, uint16_t flags);

inline constexpr const char* kFinderInfoAttribute = "user.mac.finderinfo";
inline constexpr uint16_t kFinderIsAlias = 0x8000;
inline constexpr uint16_t kFinderHasCustomIcon = 0x0400;

// A four-character code ('hdsk') as the number the Finder stores.
constexpr uint32_t fourCharCode(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

struct FinderInfo {
    uint32_t fileType = 0;
    uint32_t fileCreator = 0;
    uint16_t finderFlags = 0;
    int16_t locationV = 0;
    int16_t locationH = 0;
    uint16_t reserved = 0;
    std::array<uint8_t, 16> extended{};

    std::array<uint8_t, 32> bytes() const;
    static FinderInfo fromBytes(const std::array<uint8_t, 32>& bytes);
    bool operator==(const FinderInfo&) const = default;
};

// The Finder information of an item; none when it does not exist or the attribute is not 32 bytes.
std::optional<FinderInfo> readFinderInfo(const std::string& macPath);
// Replaces the Finder information of an existing item; true on success.
bool writeFinderInfo(const std::string& macPath, const FinderInfo& info);

// FSCreateFileUnicode: makes a new, empty file of that name in the folder with the Finder
// information, never taking over an item that exists. kBadNameErr for a name that is not one plain
// file-name component (or too long for the file system), kDirNotFoundErr for a missing folder,
// kDuplicateNameErr when an item of that name exists (a link too), kIoErr when the file system
// fails; on failure nothing is left behind. The new file's Mac path goes to madePath.
OSStatus createFile(const std::string& folderMacPath, const std::string& name, const FinderInfo& info,
                    std::string* madePath = nullptr);

// Sets or clears the locked flag of an existing item, keeping its other flags; true on success.
bool setNodeLocked(const std::string& macPath, bool locked);

} // namespace mac
