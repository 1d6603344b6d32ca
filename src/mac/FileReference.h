#pragma once
// File references (the FSRef stand-in): an item of the platform root named by its Mac path, kept in
// normal form ("." and ".." taken as text, no empty components). A reference is made only for an
// item that exists at that moment; a default one refers to nothing.

#include <cstddef>
#include <optional>
#include <string>

namespace mac {

class FileReference {
public:
    FileReference() = default;

    // FSPathMakeRef: none when the item does not exist or the path cannot be used in the root.
    static std::optional<FileReference> forPath(const std::string& macPath);
    // The URL's item, for a file URL (mac/UrlParts.h); none otherwise.
    static std::optional<FileReference> forURL(const std::string& fileURL);

    bool isValid() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // FSRefMakePath: the path when it fits a buffer of maxBytes bytes with its terminator.
    std::optional<std::string> pathWithin(std::size_t maxBytes) const;

    bool operator==(const FileReference&) const = default;

private:
    explicit FileReference(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

} // namespace mac
