/*
 * Holds the worker's dictionary behind a shared pointer that the mutex guards. open() and close()
 * change the pointer, while reads and writes take a copy of it through current() and work on that
 * copy after the lock is gone. A call that overlaps close() can therefore finish on the old
 * dictionary, and later calls find none until the next open().
 */
#include "setup/worker/WorkerThreadDictionary.h"

#include "setup/worker/WorkerKeys.h"

bool WorkerThreadDictionary::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dictionary_)
        return false;
    dictionary_ = std::make_shared<mac::ThreadDictionary>();
    return true;
}

void WorkerThreadDictionary::close() {
    // Declared before the lock so that it is destroyed after it: if this is the last reference,
    // the dictionary is freed with the mutex already released.
    std::shared_ptr<mac::ThreadDictionary> released;
    std::lock_guard<std::mutex> lock(mutex_);
    released.swap(dictionary_);
}

std::shared_ptr<mac::ThreadDictionary> WorkerThreadDictionary::current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dictionary_;
}

std::any WorkerThreadDictionary::object(const std::string& key) const {
    const std::shared_ptr<mac::ThreadDictionary> dictionary = current();
    return dictionary ? dictionary->get(key) : std::any();
}

void WorkerThreadDictionary::setObject(std::any value, const std::string& key) {
    if (const std::shared_ptr<mac::ThreadDictionary> dictionary = current())
        dictionary->set(key, std::move(value));
}

void WorkerThreadDictionary::setBool(bool value, const std::string& key) {
    if (const std::shared_ptr<mac::ThreadDictionary> dictionary = current())
        dictionary->setBool(key, value);
}

bool WorkerThreadDictionary::flag(const std::string& key) const {
    const std::shared_ptr<mac::ThreadDictionary> dictionary = current();
    return dictionary && dictionary->getBool(key);
}

std::string WorkerThreadDictionary::string(const std::string& key) const {
    const std::shared_ptr<mac::ThreadDictionary> dictionary = current();
    return dictionary ? dictionary->getString(key) : std::string();
}

// True without a dictionary too, since flag() then gives false.
bool WorkerThreadDictionary::flagsClear() const {
    return !flag(WorkerKey::kTerm) && !flag(WorkerKey::kCancel) && !flag(WorkerKey::kBack);
}

bool WorkerThreadDictionary::cancelOrBack() const {
    return flag(WorkerKey::kCancel) || flag(WorkerKey::kBack);
}
