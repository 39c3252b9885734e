// What an engine keeps for the code above it: one object of each type (the live hub, the
// message boxes, the sounds' volumes, the profile...), made on first use and destroyed with the
// engine. The engine knows none of these types; each class above it declares its own state type
// and keeps it here, so two engines in one process never share it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace sw {

class EngineServices {
public:
    EngineServices() = default;
    ~EngineServices() { Clear(); }
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    // The service of type T, default-made on first use. A reference stays good until the service
    // is replaced or the store is cleared (each service has its own allocation).
    template <class T>
    T& Get() {
        if (T* found = Find<T>()) return *found;
        return Emplace<T>();
    }
    // The service of type T, or null while none was made (and once it is being destroyed).
    template <class T>
    T* Find() const {
        const std::size_t key = KeyOf<T>();
        return key < slots.size() ? static_cast<T*>(slots[key].Value) : nullptr;
    }
    // Makes the service of type T from `args`, replacing the one there was.
    template <class T, class... Args>
    T& Emplace(Args&&... args) {
        const std::size_t key = KeyOf<T>();
        Drop(key);
        auto made = std::make_unique<Holder<T>>(std::forward<Args>(args)...);
        T& value = made->Value;
        if (slots.size() <= key) slots.resize(key + 1);
        slots[key] = {std::move(made), &value};
        order.push_back(key);
        return value;
    }

    // Destroys every service, the newest first: a service made later may use an earlier one
    // while it goes, never the other way round. A service made while they go is destroyed too.
    void Clear() {
        while (!order.empty()) {
            const std::size_t key = order.back();
            order.pop_back();
            Destroy(key);
        }
    }

private:
    struct Slot {
        virtual ~Slot() = default;
    };
    template <class T>
    struct Holder final : Slot {
        template <class... Args>
        explicit Holder(Args&&... args) : Value(std::forward<Args>(args)...) {}
        T Value;
    };
    struct Entry {
        std::unique_ptr<Slot> Owner;
        void* Value = nullptr;  // Owner's object, read without a virtual call
    };

    // Keys are dense numbers handed out once per type for the process, so a look-up is an index.
    static std::size_t NextKey() {
        static std::atomic<std::size_t> next{0};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    template <class T>
    static std::size_t KeyOf() {
        static const std::size_t key = NextKey();
        return key;
    }

    void Drop(std::size_t key) {
        if (key >= slots.size() || !slots[key].Owner) return;
        std::erase(order, key);
        Destroy(key);
    }
    void Destroy(std::size_t key) {
        std::unique_ptr<Slot> going = std::move(slots[key].Owner);
        slots[key].Value = nullptr;  // Find no longer hands it out while it is destroyed
        going.reset();
    }

    std::vector<Entry> slots;        // by key
    std::vector<std::size_t> order;  // keys of the services there are, oldest first
};

}  // namespace sw
