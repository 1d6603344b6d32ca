#pragma once
// The process's user and group ids on the simulated Mac and its password database. The real ids are
// the host's (root when the program runs as root, else the world's login user with the "staff" group
// 20); they never change. The effective ids start equal to them and are changed here only, in the
// process: a change is allowed while the effective user is root, to the real ids, or to root when the
// world's "Host/SetUidRoot" says the program was installed set-user-id root. Nothing here touches the
// ids of the real process. A new world (Host::reload) starts again from the real ids.

#include <optional>
#include <string>

namespace mac {

struct PasswordEntry {
    std::string name;
    int userID = -1;
    int groupID = -1;
    std::string home;
};

class UserIds {
public:
    static int realUserID();
    static int realGroupID();
    static int effectiveUserID();
    static int effectiveGroupID();
    // seteuid / setegid: false, changing nothing, when the change is not allowed.
    static bool setEffectiveUserID(int userID);
    static bool setEffectiveGroupID(int groupID);
    // getlogin: the world's login user.
    static std::string loginName();
    // getpwnam / getpwuid: root and the login user; none for anyone else.
    static std::optional<PasswordEntry> byName(const std::string& name);
    static std::optional<PasswordEntry> byID(int userID);
};

} // namespace mac
