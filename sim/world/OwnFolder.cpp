/*
 * Judges a folder from stat results its caller already has, touching no file itself, and returns
 * the first broken rule as a message.
 */
#include "world/OwnFolder.h"

#include <unistd.h>

namespace sim {

std::optional<std::string> unfitFolder(const struct stat& st, const std::string& folder, FolderPlace place,
                                       const std::string& goes) {
    const bool above = place == FolderPlace::Above;
    // Ownership is compared with the effective user, the identity that file access is checked
    // against.
    if (st.st_uid != ::geteuid() && !(above && st.st_uid == 0))
        return folder + " belongs to another user; " + goes + " only in a folder of your own";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(above && (st.st_mode & S_ISVTX)))
        return folder +
               (above ? " may be written by other users (and is not sticky)" : " may be written by other users") +
               "; " + goes + " only in a folder that only you may write to";
    return std::nullopt;
}

} // namespace sim
