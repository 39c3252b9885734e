// One player's stored state: what the login reply's RoleData carries, plus the account id and
// the version of the stored row the record stands for. BagData is a serialized pbcfg.Bag, kept
// as the client receives it.
#pragma once

#include <cstdint>
#include <string>

namespace sw {

struct PlayerRecord {
    std::int64_t Id = 0;
    std::string Name;
    std::int32_t Gold = 0;
    std::int32_t Gem = 0;
    float OnlineTime = 0;      // seconds
    float CurBlood = 0;        // 0: dead
    std::int32_t SpaceID = 0;  // room the player belongs to, 0: none
    float Hunger = 0;
    float Thirst = 0;
    std::string BagData;
    // Every write of the player's row raises its version by one. A save names the version it
    // was made from and is refused when the row moved on meanwhile (written by someone else).
    std::int64_t Version = 0;
};

// A notice that a prop the player put on the market was sold.
struct MailRecord {
    std::int64_t Id = 0;
    std::int32_t Prop = 0;
    std::int32_t Earn = 0;
};

}  // namespace sw
