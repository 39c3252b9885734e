// A player's bag as the account store keeps it: a serialized Bag of (prop type, count) entries.
#pragma once

#include "PbCfg.pb.h"

#include <map>
#include <string>

namespace sw::test {

inline std::string StoredBag(const std::map<int, int>& items) {
    pbcfg::Bag bag;
    for (const auto& [prop, count] : items) {
        auto& item = (*bag.mutable_list())[prop];
        item.set_type(prop);
        item.set_count(count);
    }
    return bag.SerializeAsString();
}

}  // namespace sw::test
