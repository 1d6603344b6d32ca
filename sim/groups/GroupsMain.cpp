// sim-groups [user]: the stand-in for "/usr/bin/groups". Prints the groups of the user, separated by single
// spaces and ended by a line feed, from the world's host description: the login user's are the world's
// "Host/Groups"; root's are "wheel" and "admin". Without an argument it answers for the login user. Another
// name is refused as the system tool does ("groups: NAME: no such user" on standard error, status 1).

#include "mac/Host.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string login = mac::Host::userName();
    const std::string user = argc > 1 ? argv[1] : login;
    std::vector<std::string> groups;
    if (user == "root")
        groups = {"wheel", "admin"};
    else if (!login.empty() && user == login)
        groups = mac::Host::groups();
    else {
        std::fprintf(stderr, "groups: %s: no such user\n", user.c_str());
        return 1;
    }
    std::string line;
    for (const auto& group : groups)
        line += (line.empty() ? "" : " ") + group;
    std::printf("%s\n", line.c_str());
    return 0;
}
