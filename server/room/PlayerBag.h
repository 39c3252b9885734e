// A player's bag while in a room: prop type -> count, read from and written back to the
// record's BagData (a serialized pbcfg.Bag keyed by prop type, as the client reads it). No
// entry keeps a count of 0, as on the client.
#pragma once

#include "PbCfg.pb.h"

#include <cstdint>
#include <string>

namespace sw {

class PlayerBag {
public:
    // False when `bytes` are not a bag; the bag is then empty.
    bool Read(const std::string& bytes) {
        bag.Clear();
        if (bag.ParseFromString(bytes)) {
            return true;
        }
        bag.Clear();
        return false;
    }
    std::string Write() const { return bag.SerializeAsString(); }

    std::int32_t Count(std::int32_t prop) const {
        const auto found = bag.list().find(prop);
        return found == bag.list().end() ? 0 : found->second.count();
    }
    void Add(std::int32_t prop, std::int32_t count) {
        if (count <= 0) {
            return;
        }
        auto& item = (*bag.mutable_list())[prop];
        item.set_type(prop);
        item.set_count(item.count() + count);
    }
    // Takes `count` items; false (nothing taken) when the bag holds fewer.
    bool Take(std::int32_t prop, std::int32_t count) {
        if (count <= 0 || Count(prop) < count) {
            return false;
        }
        auto& item = (*bag.mutable_list())[prop];
        item.set_count(item.count() - count);
        if (item.count() == 0) {
            bag.mutable_list()->erase(prop);
        }
        return true;
    }

private:
    pbcfg::Bag bag;
};

}  // namespace sw
