#pragma once
// Finder alias files: a file in a chosen folder whose resource fork holds a minimal alias record of an
// original item and, optionally, a custom icon, and whose Finder information marks it as an alias
// (file type 'hdsk', creator 'MACS', Finder flags "is alias", plus "has custom icon" with an icon).
// Built on the platform's file references, catalog information, alias records, resource forks and
// icon services (mac/).
//
// The file is named after the base name, or "<base>-<n>" (n from 1 to 99) when that is taken, and a
// name is at most 255 UTF-16 units, cut at a character boundary (the base name is cut so that the
// "-<n>" fits). The resources go only into a file that this call itself created: when someone makes
// an item of the chosen name first, the call fails and leaves that item alone.

#include "mac/CatalogInfo.h"
#include "mac/FileReference.h"
#include "mac/ResourceFork.h"
#include "mac/Value.h"

#include <cstdint>
#include <optional>
#include <string>

inline constexpr std::int16_t kAliasResourceID = 0;

class AliasFactory {
public:
    // The original item; a path or URL that names no item leaves none set.
    void setOriginalFSRef(const mac::FileReference& original) { fsrOriginal_ = original; }
    void setOriginalURL(const std::string& fileURL);
    void setOriginalPath(const std::string& path);
    // The folder for the alias file, likewise.
    void setParentFSRef(const mac::FileReference& parent) { fsrParentDirectory_ = parent; }
    void setParentURL(const std::string& fileURL);
    void setParentPath(const std::string& path);
    void setAliasBaseFileName(const std::string& name) { aliasBaseFileName_ = name; }
    // Keeps a copy of the icon family.
    void setCustomIcon(const mac::Data& iconFamily) { customIcon_ = iconFamily; }
    // The icon the Finder shows for the item at the path; nothing changes when there is none.
    void setCustomIconPath(const std::string& path);

    // A copy of the alias record (made once, then reused); none when it cannot be made.
    std::optional<mac::Data> copyAlias();
    // Makes the alias file; true on success. A file created whose resources could not be written
    // is left in place.
    bool createAliasFile();

private:
    bool ensureAliasHandle();
    bool createAliasHandle();
    bool createEmptyAliasFile();
    bool findSafeAliasFileName();
    std::optional<std::string> parentDirectoryPath() const;
    std::string aliasFileNameWithFudgeIndex(int index) const;
    std::string getAliasFileNameUnicode() const;
    void populateAliasFileCatInfo(mac::FinderInfo* info) const;
    bool writeResourcesToAliasFile();
    void addAliasResource(mac::ResourceFile& file);
    void addCustomIconResource(mac::ResourceFile& file);
    void addResource(mac::ResourceFile& file, const mac::Data& data, std::uint32_t type, std::int16_t identifier,
                     const std::optional<std::string>& name);

    mac::FileReference fsrOriginal_;
    mac::FileReference fsrParentDirectory_;
    std::optional<std::string> aliasBaseFileName_;
    std::optional<mac::Data> customIcon_;
    std::optional<mac::Data> alias_;
    std::optional<std::string> aliasSafeFileName_;
    mac::FileReference fsrAliasFile_;
};
