#pragma once
// The worker's thread dictionary, the one channel between the pages and the worker (the keys are in
// WorkerKeys.h). It holds the dictionary from the thread's start until the thread body ends: without it reads
// give nothing and writes are dropped. Any thread may use it; each read or write of one key is atomic, no
// sequence of them is.

#include "mac/ThreadDictionary.h"

#include <any>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class WorkerThreadDictionary {
public:
    WorkerThreadDictionary() = default;
    WorkerThreadDictionary(const WorkerThreadDictionary&) = delete;
    WorkerThreadDictionary& operator=(const WorkerThreadDictionary&) = delete;

    // Makes the dictionary; false when there is one already.
    bool open();
    // Lets it go: the thread body has ended.
    void close();
    bool exists() const { return current() != nullptr; }
    // The dictionary while there is one, for several keys in a row.
    std::shared_ptr<mac::ThreadDictionary> current() const;

    std::any object(const std::string& key) const;
    // An empty value removes the key.
    void setObject(std::any value, const std::string& key);
    void setBool(bool value, const std::string& key);
    // The key's flag; false without a dictionary.
    bool flag(const std::string& key) const;
    std::string string(const std::string& key) const;
    // The key's value when it holds exactly a T.
    template <class T> std::optional<T> valueAs(const std::string& key) const {
        const std::shared_ptr<mac::ThreadDictionary> dictionary = current();
        return dictionary ? dictionary->getAs<T>(key) : std::nullopt;
    }

    // None of "TERM", "CANCEL" and "BACK" is set.
    bool flagsClear() const;
    // "CANCEL" or "BACK" is set.
    bool cancelOrBack() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<mac::ThreadDictionary> dictionary_;
};
