// An ordered list of listeners, the UI's notice type (button clicks, field changes).
// Listeners run in the order they were added; a listener added or removed while the
// notice runs takes effect from the next notice.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sw {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = std::uint32_t;

    ListenerId AddListener(Listener listener) {
        listeners.emplace_back(++lastId, std::move(listener));
        return lastId;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
    }
    void RemoveAllListeners() { listeners.clear(); }
    std::size_t ListenerCount() const { return listeners.size(); }

    void Invoke(Args... args) const {
        auto snapshot = listeners;  // a listener may add, remove or destroy the owner
        for (const auto& [id, listener] : snapshot) listener(args...);
    }

private:
    std::vector<std::pair<ListenerId, Listener>> listeners;
    ListenerId lastId = 0;
};

}  // namespace sw
