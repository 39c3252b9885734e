// Weak handle to a game object or component. Keep these across frames instead of raw pointers:
// once the target is destroyed the handle reads as empty (Get() == nullptr, false in a test),
// so a chase target that left, or a label whose entity is gone, is "none" and never a crash.
#pragma once

#include "platform/core/Object.h"

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace sw {

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    // Watches `target` (may be null). T must derive from Object.
    Handle(T* target) : ptr(target) {
        static_assert(std::is_base_of_v<Object, std::remove_cv_t<T>>, "Handle<T> needs T derived from Object");
        if (target) token = static_cast<const Object*>(target)->LifeToken();
        if (token.expired()) ptr = nullptr;
    }
    Handle(T& target) : Handle(&target) {}

    // Upcast (Handle<Role> to Handle<Component>).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : ptr(other.Get()), token(other.Token()) {}

    // The target, or null once it has been destroyed.
    T* Get() const { return token.expired() ? nullptr : ptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const {
        T* target = Get();
        assert(target && "Handle is empty: test it (if (handle)) before use");
        return target;
    }
    T& operator*() const { return *operator->(); }

    void Reset() {
        ptr = nullptr;
        token.reset();
    }

    // Downcast; empty when the target is not a U.
    template <class U>
    Handle<U> Cast() const {
        return Handle<U>(dynamic_cast<U*>(Get()));
    }

    // Two handles are equal when they show the same live target, or are both empty.
    template <class U>
    bool operator==(const Handle<U>& other) const {
        // Compared as Object pointers, so a class with several bases compares right.
        return static_cast<const Object*>(Get()) == static_cast<const Object*>(other.Get());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    const std::weak_ptr<const void>& Token() const { return token; }

private:
    T* ptr = nullptr;
    std::weak_ptr<const void> token;
};

}  // namespace sw
