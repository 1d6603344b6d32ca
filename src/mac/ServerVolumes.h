#pragma once
// Server volumes (the File Manager's asynchronous server-volume mount, as far as the system uses it)
// over the world-state document "Servers", the file servers this Mac can reach:
//
//   Servers = {
//     Hosts = {
//       "nas.home" = {
//         Schemes = ( afp, smb );          (absent: every scheme the Mac mounts)
//         Shares = {
//           Public = { Guest = YES; };     (anyone, whatever user name and password)
//           Media = { Users = { alice = "<SHA-256 of the password, lower-case hex>"; }; };
//         };
//       };
//     };
//     Mounted = ( { URL = "afp://nas.home/Public"; Host = "nas.home"; Share = "Public";
//                   Volume = "/Volumes/Public"; RefNum = -100; User = "alice"; } );
//                                          (written by the mounts; never a password)
//   }
//
// The share is the URL's path without its leading "/"; the volume is made as a folder
// "/Volumes/<last component of the share>" inside the root ("<name>-1" and so on when an item of
// that name is there). Mounting a share that is mounted already (by any scheme) answers its volume
// again. Only the schemes afp, smb, nfs and ftp are mounted; a request for another, or for text that
// is not a URL with a share, is refused at once with kParamErr. The password is used only to check
// it against the digest and is never kept, written or logged.

#include "mac/MacErrors.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mac {

class MainLoop;

inline constexpr const char* kServersDocument = "Servers";

using VolumeRefNum = std::int16_t;

// A handle for one asynchronous mount at a time (FSCreateVolumeOperation / FSDisposeVolumeOperation).
class VolumeOperation {
public:
    static std::shared_ptr<VolumeOperation> create();
    // A pending mount's callback is not called once the operation has been disposed of.
    void dispose() { disposed_ = true; }
    bool isDisposed() const { return disposed_; }
    bool isBusy() const { return busy_; }
    // For the mount: takes the operation for one mount (false when busy or disposed of), and gives
    // it back.
    bool begin();
    void end() { busy_ = false; }

private:
    std::atomic<bool> busy_{false};
    std::atomic<bool> disposed_{false};
};

// The completion callback (the VolumeMountUPP): operation, context, status and, on success, the
// mounted volume's reference number.
using VolumeMountCallback =
    std::function<void(VolumeOperation& operation, void* context, OSStatus status, VolumeRefNum volume)>;

// FSMountServerVolumeAsync: starts mounting the URL's share and answers kNoErr; the callback then
// comes from the loop in that mode (which must run). A request refused at once answers its status
// (kParamErr: not a mountable URL, an operation that is busy or disposed of) and calls nothing.
// Statuses the callback may get: kNoServerErr (no such server, or it does not speak the scheme),
// kFileNotFoundErr (no such share), kUserNotAuthErr (user name or password not accepted), kIoErr
// (the volume's folder cannot be made).
OSStatus mountServerVolumeAsync(const std::string& url, const std::string& user, const std::string& password,
                                const std::shared_ptr<VolumeOperation>& operation, void* context,
                                VolumeMountCallback callback, MainLoop& loop, const std::string& mode);

// The lower-case hexadecimal SHA-256 of a password, as the "Servers" document keeps it.
std::string serverPasswordDigest(const std::string& password);

} // namespace mac
