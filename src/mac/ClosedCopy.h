#pragma once
// Copies that nobody else can reach while they are made. Every file is created 0600 and every folder 0700
// (O_CREAT|O_EXCL, never following a link), a folder is closed before anything goes into it, and an item takes
// its final mode only once it is whole: a file when its bytes are written, a folder when everything in it is.
// So another user can neither open a copied file for writing, nor plant an item in a copied folder, at any
// moment of the copy, whatever modes the source gives its items (a FAT key shows 0777 folders, 0666 files).

#include <sys/types.h>

#include <functional>
#include <string>

namespace mac {

// The modes a file and a folder take at creation, before they are whole.
inline constexpr mode_t kCreatedFileMode = 0600;
inline constexpr mode_t kCreatedFolderMode = 0700;

// The final modes of a copy's items: the source's permission bits, or only their owner's bits, for a copy
// whose caller gives the items their modes afterwards (an install), so that they stay closed until then.
enum class CopiedModes { Source, OwnerOnly };

// Copies the named item of the source folder (a file, a folder with everything in it, a link as a link) to
// the name in the destination folder, which must not exist: an item found there, whoever made it, is never
// written into and the copy fails. Special files fail the copy too. On failure what the copy made is removed
// again, through descriptors, and *why says what failed.
bool copyClosedAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName,
                  CopiedModes modes, std::string* why = nullptr);

// The final permission bits of a copied item with the source's mode.
mode_t copiedMode(mode_t sourceMode, CopiedModes modes);

// The process's file mode creation mask, read without changing it (022 where it cannot be read).
mode_t currentUmask();

// Tests: called on every item a closed copy (this one, the helper's copies and unpacking) has made, once it is
// created and again once its content is whole, each time before it takes its final mode. Empty: nothing is
// called.
using CopyStepObserver = std::function<void(int folderFd, const std::string& name)>;
void setCopyStepObserverForTesting(CopyStepObserver observer);
// Called by the copies at each such step.
void noteCopyStep(int folderFd, const std::string& name);

} // namespace mac
