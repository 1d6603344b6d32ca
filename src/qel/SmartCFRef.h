#pragma once
// The library's owning holder of a platform reference (preferences sessions, network services and
// interfaces). The platform's objects are shared: a holder keeps one share of what it holds.

#include <memory>
#include <utility>

namespace Qel::MacOsX {

template <typename T> class SmartCFRef {
public:
    SmartCFRef() noexcept = default;
    // A reference obtained under the create or copy rule: taken over as it is.
    explicit SmartCFRef(std::shared_ptr<T> reference) noexcept : ref_(std::move(reference)) {}
    // A reference obtained under the get rule: a share of it is taken (null gives a null holder).
    static SmartCFRef FromGet(const std::shared_ptr<T>& reference) { return SmartCFRef(reference); }

    SmartCFRef(const SmartCFRef&) = default;
    SmartCFRef(SmartCFRef&&) noexcept = default;
    // Nothing happens when both hold the same reference.
    SmartCFRef& operator=(const SmartCFRef& other) {
        if (ref_ != other.ref_)
            ref_ = other.ref_;
        return *this;
    }
    SmartCFRef& operator=(SmartCFRef&&) noexcept = default;

    bool IsNull() const noexcept { return ref_ == nullptr; }
    T* Get() const noexcept { return ref_.get(); }
    T* operator->() const noexcept { return ref_.get(); }
    const std::shared_ptr<T>& Share() const noexcept { return ref_; }
    void Reset() noexcept { ref_.reset(); }

private:
    std::shared_ptr<T> ref_;
};

} // namespace Qel::MacOsX
