#pragma once
// The per-thread dictionary (-[NSThread threadDictionary] stand-in). Each thread has its own, and
// other threads may hold it: the pages set the worker's flags (TERM, CANCEL, BACK,
// WaitForUserInput) in the worker's dictionary while the worker reads them. Each read or write of
// one key is atomic; no sequence of them is.
//
// Values are std::any. The typed getters read booleans, integers and strings leniently (an integer
// reads as a boolean, a boolean as 0 or 1) and give the fallback for a missing key or another type.

#include <any>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mac {

class ThreadDictionary {
public:
    ThreadDictionary() = default;
    ThreadDictionary(const ThreadDictionary&) = delete;
    ThreadDictionary& operator=(const ThreadDictionary&) = delete;

    // The calling thread's dictionary, created on first use; it lives as long as the thread or the
    // longest holder.
    static std::shared_ptr<ThreadDictionary> current();

    // An empty value removes the key; a C string is stored as std::string.
    void set(const std::string& key, std::any value);
    void setBool(const std::string& key, bool value) { set(key, value); }
    void setInt(const std::string& key, std::int64_t value) { set(key, value); }
    void setString(const std::string& key, std::string value) { set(key, std::move(value)); }
    void remove(const std::string& key);
    void clear();

    // Empty when the key is missing.
    std::any get(const std::string& key) const;
    bool contains(const std::string& key) const;
    bool getBool(const std::string& key, bool fallback = false) const;
    std::int64_t getInt(const std::string& key, std::int64_t fallback = 0) const;
    std::string getString(const std::string& key, const std::string& fallback = {}) const;
    // The value when it holds exactly a T.
    template <class T> std::optional<T> getAs(const std::string& key) const {
        std::any value = get(key);
        if (const T* p = std::any_cast<T>(&value))
            return *p;
        return std::nullopt;
    }

    std::vector<std::string> keys() const;
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::any> values_;
};

} // namespace mac
