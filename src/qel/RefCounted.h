#pragma once
// The library's handle to shared mutable data: string builders, logs, files, tasks and the other
// objects whose copies must all see one state. A handle is one pointer, or null, to a wrapper that
// holds the data followed by its reference count. Copies share the data; there is no copy-on-write.
// The count is changed only by atomic adds with a full barrier, so handles to one object may be
// copied and released on any threads at once; the data itself is the owners' business.

#include <atomic>
#include <cstdint>
#include <utility>

namespace Qel {

template <typename T> struct RefCountedObjectWrapper {
    template <typename... Args>
    explicit RefCountedObjectWrapper(Args&&... args) : data(std::forward<Args>(args)...), referenceCount(1) {}

    T data;
    std::atomic<std::int32_t> referenceCount;
};

template <typename T> class RefCounted {
public:
    RefCounted() noexcept = default;
    RefCounted(const RefCounted& other) noexcept : wrapper_(other.wrapper_) {
        if (wrapper_)
            wrapper_->referenceCount.fetch_add(1, std::memory_order_seq_cst);
    }
    RefCounted(RefCounted&& other) noexcept : wrapper_(std::exchange(other.wrapper_, nullptr)) {}
    ~RefCounted() { ReleaseReference(); }

    // Shares the other handle's data; nothing happens when both already share one wrapper.
    RefCounted& operator=(const RefCounted& other) noexcept {
        if (wrapper_ == other.wrapper_)
            return *this;
        ReleaseReference();
        wrapper_ = other.wrapper_;
        if (wrapper_)
            wrapper_->referenceCount.fetch_add(1, std::memory_order_seq_cst);
        return *this;
    }
    RefCounted& operator=(RefCounted&& other) noexcept {
        if (this != &other) {
            ReleaseReference();
            wrapper_ = std::exchange(other.wrapper_, nullptr);
        }
        return *this;
    }

    // Releases the current data and makes new data with one reference.
    template <typename... Args> T& Create(Args&&... args) {
        ReleaseReference();
        wrapper_ = CreateWithOneReference(std::forward<Args>(args)...);
        return wrapper_->data;
    }

    // Makes data only when the handle is null.
    template <typename... Args> T& EnsureCreated(Args&&... args) {
        if (!wrapper_)
            wrapper_ = CreateWithOneReference(std::forward<Args>(args)...);
        return wrapper_->data;
    }

    // Gives up this handle's reference; the last one destroys the data and the wrapper. The handle
    // is null afterwards.
    void ReleaseReference() noexcept {
        RefCountedObjectWrapper<T>* wrapper = std::exchange(wrapper_, nullptr);
        if (wrapper && wrapper->referenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            delete wrapper;
    }

    bool IsNull() const noexcept { return wrapper_ == nullptr; }
    T* Get() const noexcept { return wrapper_ ? &wrapper_->data : nullptr; }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return wrapper_->data; }
    bool SharesDataWith(const RefCounted& other) const noexcept { return wrapper_ == other.wrapper_; }
    std::int32_t GetReferenceCount() const noexcept {
        return wrapper_ ? wrapper_->referenceCount.load(std::memory_order_seq_cst) : 0;
    }

private:
    template <typename... Args> static RefCountedObjectWrapper<T>* CreateWithOneReference(Args&&... args) {
        return new RefCountedObjectWrapper<T>(std::forward<Args>(args)...);
    }

    RefCountedObjectWrapper<T>* wrapper_ = nullptr;
};

} // namespace Qel
