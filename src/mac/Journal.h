#pragma once
// A journal of what the stand-ins were asked to do (launches, URLs opened, alerts, helper commands),
// kept in the platform root so several processes append to one record and tests read it back.

#include <string>
#include <vector>

#include "mac/Value.h"

namespace mac {

class Journal {
public:
    // Appends one entry: details plus "Kind", "Process" and "Time". Safe across threads and processes.
    static void record(const std::string& kind, Value details = Value(Dictionary{}));
    // Every entry in order of recording; with a kind, only those.
    static std::vector<Value> entries(const std::string& kind = {});
    static void clear();
    static std::filesystem::path file();
};

} // namespace mac
