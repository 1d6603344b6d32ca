#pragma once
// User defaults (NSUserDefaults stand-in): the argument domain ("-name value" pairs of the command
// line), the application's domain and the global domain of the simulated user, and registered
// defaults, searched in that order.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mac/Value.h"

namespace mac {

class UserDefaults {
public:
    static UserDefaults& standard();

    void setArguments(const std::vector<std::string>& arguments);
    void registerDefaults(const Value& dictionary);

    Value objectForKey(const std::string& key);
    std::string stringForKey(const std::string& key);
    bool boolForKey(const std::string& key);
    long long integerForKey(const std::string& key);
    Value arrayForKey(const std::string& key);
    Value dictionaryForKey(const std::string& key);

    // Writes go to the application's domain and are saved at once.
    void setObject(const std::string& key, const Value& value);
    void removeObject(const std::string& key);

    // The persistent domains as Mac paths.
    std::string applicationDomainPath();
    static std::string globalDomainPath();

    // Drop cached domains (after the world changed under the program, or between tests).
    void reset();

private:
    Value loadDomain(const std::string& macPath);
    std::mutex lock_;
    Value arguments_ = Value(Dictionary{});
    Value registered_ = Value(Dictionary{});
};

} // namespace mac
