// A dictionary that enumerates in insertion order and keeps each value at a fixed address
// while it is in the dictionary, so a holder of a value sees later changes to it.
#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

namespace sw {

template <class Key, class Value>
class OrderedDict {
public:
    using Entry = std::pair<const Key, Value>;
    using const_iterator = typename std::list<Entry>::const_iterator;

    OrderedDict() = default;
    // Copies would leave the index pointing into the source.
    OrderedDict(const OrderedDict&) = delete;
    OrderedDict& operator=(const OrderedDict&) = delete;
    OrderedDict(OrderedDict&&) noexcept = default;
    OrderedDict& operator=(OrderedDict&&) noexcept = default;

    Value* Find(const Key& key) {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &it->second->second;
    }
    const Value* Find(const Key& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &it->second->second;
    }
    bool Contains(const Key& key) const { return index.contains(key); }

    // Appends a new entry; an existing key keeps its place and value. Returns the entry's value.
    Value& Add(const Key& key, Value value) {
        if (Value* found = Find(key)) return *found;
        entries.emplace_back(key, std::move(value));
        index.emplace(key, std::prev(entries.end()));
        return entries.back().second;
    }

    bool Remove(const Key& key) {
        auto it = index.find(key);
        if (it == index.end()) return false;
        entries.erase(it->second);
        index.erase(it);
        return true;
    }

    void Clear() {
        index.clear();
        entries.clear();
    }

    std::size_t Size() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

private:
    std::list<Entry> entries;
    std::unordered_map<Key, typename std::list<Entry>::iterator> index;
};

}  // namespace sw
