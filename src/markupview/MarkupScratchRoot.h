#pragma once
// A private platform root for showing a markup file: a fresh temporary folder holding a copy of the files beside
// the markup file (its includes and images) in kPageFolder, so that whatever the toolkit writes under the root
// (its system log) never lands in the user's folder. The previous root comes back, and the folder goes, when it
// ends.

#include <filesystem>
#include <memory>
#include <string>

class MarkupScratchRoot {
public:
    static constexpr const char* kPageFolder = "/page";

    // Copies the regular files of file's folder (not its subfolders); error set when it cannot.
    static std::unique_ptr<MarkupScratchRoot> make(const std::filesystem::path& file, std::string& error);
    MarkupScratchRoot(const MarkupScratchRoot&) = delete;
    MarkupScratchRoot& operator=(const MarkupScratchRoot&) = delete;
    ~MarkupScratchRoot();

    // The markup file's Mac path under the root.
    const std::string& location() const { return location_; }

private:
    MarkupScratchRoot(std::filesystem::path folder, std::filesystem::path previous, std::string location);

    std::filesystem::path folder_;
    std::filesystem::path previous_;
    std::string location_;
};
