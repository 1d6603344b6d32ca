#pragma once
// What the program asks of the file system about one item (NSFileManager's queries), on Mac paths
// mapped into the platform root.
//
// The program stands for the world's login user. Where the program really runs as root (a container),
// the access check alone would let it write anywhere; the owner's write bit then decides, since the
// login user owns what the program creates.

#include <string>

namespace mac {

class FileManager {
public:
    // Follows links (inside the root); false for a path that cannot be mapped.
    static bool fileExistsAtPath(const std::string& macPath, bool* isDirectory = nullptr);
    // Whether the login user may write to the item: false when it is missing, on a read-only medium
    // or without write permission for the user.
    static bool isWritableFileAtPath(const std::string& macPath);
};

} // namespace mac
