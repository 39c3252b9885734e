// Key → position index over the `List` field of a parsed table message. Holders keep the
// parsed message (records in asset order, never copied) and look records up through this.
#pragma once

#include <google/protobuf/repeated_ptr_field.h>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

namespace sw {

template <class Key, class Record>
class TableIndex {
public:
    using Records = google::protobuf::RepeatedPtrField<Record>;

    // Indexes `records` by `keyOf(record)`; on a repeated key returns the position of the
    // second record and leaves the index unusable.
    template <class KeyOf>
    std::optional<int> Build(const Records& records, KeyOf keyOf) {
        index.clear();
        for (int i = 0; i < records.size(); ++i) {
            if (!index.emplace(keyOf(records.Get(i)), i).second) return i;
        }
        return std::nullopt;
    }

    const Record* Find(const Records& records, const Key& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &records.Get(it->second);
    }

    std::size_t Size() const { return index.size(); }

private:
    std::unordered_map<Key, int> index;
};

}  // namespace sw
