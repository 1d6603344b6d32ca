#pragma once
// A private platform root for showing a markup file: a fresh folder "markup-view-XXXXXX" of the temporary
// folder, so that whatever the toolkit writes under the root (its system log) never lands in the user's folder.
// Its page folder (kPageFolder) holds copies of the markup file and of the files beside it (or in the folders the
// caller adds) that the file and its includes name (an Include's markup, an image, an RTF viewer's text, a web
// browser's page), never any other: every attribute value that is a plain name of a file there (after a "file:" or
// "file:///page/" before it and a "?" part after it) is taken, and a ResourceId's file is read for names in turn.
// What is copied is bounded as a load is (kMaximumCopiedBytes in all): a page whose named files pass it is refused,
// naming the file and the bound, before more is read. Links and other items that are not plain files are never copied.
//
// The previous root comes back, and the folder goes, when it ends. A viewer that dies without ending (kill -9)
// leaves its folder; the next one to start removes it: each folder holds a lock its viewer keeps for its life,
// and a folder whose lock can be taken belongs to no living viewer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mac/ConfinedTree.h"

class MarkupScratchRoot {
public:
    static constexpr const char* kPageFolder = "/page";
    static constexpr const char* kFolderPrefix = "markup-view-";
    // The lock a viewer holds on its folder while it lives.
    static constexpr const char* kLockName = ".viewer.lock";
    // The markup toolkit's bound on the bytes of files one load reads.
    static const std::uintmax_t kMaximumCopiedBytes;

    // Removes the stale folders of dead viewers in the temporary folder, then makes the root and copies what
    // the file names; error set when it cannot. A named file that is not beside the page is looked for in the
    // alsoFrom folders, in their order (the build's pictures, for a page of the build's).
    static std::unique_ptr<MarkupScratchRoot>
    make(const std::filesystem::path& file, std::string& error,
         const std::filesystem::path& temporaryFolder = std::filesystem::temp_directory_path(),
         const std::vector<std::filesystem::path>& alsoFrom = {});
    MarkupScratchRoot(const MarkupScratchRoot&) = delete;
    MarkupScratchRoot& operator=(const MarkupScratchRoot&) = delete;
    ~MarkupScratchRoot();

    // The markup file's Mac path under the root.
    const std::string& location() const { return location_; }
    // The root's folder on the host.
    const std::filesystem::path& folder() const { return folder_; }

private:
    MarkupScratchRoot(std::filesystem::path folder, mac::FileDescriptor lock, std::filesystem::path previous,
                      std::string location);

    std::filesystem::path folder_;
    mac::FileDescriptor lock_;
    std::filesystem::path previous_;
    std::string location_;
};
