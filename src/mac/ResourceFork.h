#pragma once
// Resource forks (the Resource Manager stand-in, as far as the system uses it). Linux files have no
// second fork: an item's resource fork is a sidecar file under the root's state folder,
// "ResourceForks/<the item's Mac path>/..namedfork/rsrc", holding the resources as a binary property
// list of our own: {"Item": a token, "Resources": ({"Type": four-character text, "ID": number, "Name":
// text (absent for none), "Data": data})}. The item carries the same token in its extended attribute
// "user.mac.resourcefork"; an item without a sidecar, or whose sidecar holds another token (one left
// by an item removed since), has no resource fork.

#include "mac/CatalogInfo.h"
#include "mac/FileReference.h"
#include "mac/MacErrors.h"
#include "mac/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mac {

struct Resource {
    std::uint32_t type = 0; // fourCharCode("alis")
    std::int16_t id = 0;
    std::optional<std::string> name;
    Data data;
    bool operator==(const Resource&) const = default;
};

// FSCreateResourceFile: a new file of that name in the folder (as createFile, never an item that
// exists) with the Finder information and an empty resource fork. A fork left behind by an earlier
// item of that path is replaced. On success the new file's reference goes to made.
OSStatus createResourceFile(const std::string& folderMacPath, const std::string& name, const FinderInfo& info,
                            FileReference* made = nullptr);

// The resources of an item's fork; none when the item has no fork or it cannot be read.
std::optional<std::vector<Resource>> readResourceFork(const std::string& macPath);

// An open resource fork (FSOpenResourceFile ... CloseResFile).
class ResourceFile {
public:
    // The fork of an existing item; null with kResFileNotOpenErr in *status when it has none.
    static std::unique_ptr<ResourceFile> open(const FileReference& item, bool writePermission,
                                              OSStatus* status = nullptr);

    const std::vector<Resource>& resources() const { return resources_; }
    // AddResource: kResAddErr without write permission or when a resource of that type and ID is
    // there already.
    OSStatus add(Resource resource);
    // Saves the fork when it changed (replaced whole, atomically); kIoErr when it cannot be saved.
    OSStatus close();

private:
    ResourceFile(std::filesystem::path sidecar, std::string token, std::vector<Resource> resources, bool writable)
        : sidecar_(std::move(sidecar)), token_(std::move(token)), resources_(std::move(resources)),
          writable_(writable) {}
    std::filesystem::path sidecar_;
    std::string token_;
    std::vector<Resource> resources_;
    bool writable_ = false;
    bool changed_ = false;
    bool closed_ = false;
};

} // namespace mac
