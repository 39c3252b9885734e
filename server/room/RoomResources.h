// The nature resources of a room: the static ones of the island's layout and the dynamic ones
// (a dead creature's leftovers), gathering at them (eating what is in hand included), their
// emptying after MaxCount gatherings and a static one's growing back after its ReviveTime.
#pragma once

#include "server/room/RoomOutbox.h"
#include "server/room/RoomPlayer.h"
#include "server/room/RoomState.h"
#include "server/room/RoomVitals.h"

#include "PbCfg.pb.h"
#include "Protocol.pb.h"

#include <cstdint>
#include <map>
#include <string>

namespace sw {

struct NatureResource {
    std::int32_t ID = 0;
    pbcomm::EResType Type = pbcomm::ResNone;
    int MaxCount = 0;  // successful gatherings before it empties; 0: never empties
    float X = 0;
    float Y = 0;
    float Radius = 0;
    std::string ResName;
    bool Dynamic = false;
    std::int32_t FromEntityID = 0;
    int Gathered = 0;
    bool Empty = false;
    double EmptiedAt = 0;
};

class RoomResources {
public:
    // Places the static resources of map_init_cfg (an id that is not positive or repeats is
    // logged and left out).
    RoomResources(RoomState& state, RoomOutbox& outbox, RoomVitals& vitals);

    // A room that wakes (its first player enters) checks for resources to grow back from then.
    void Start(double now);
    // Every NatureCheckResRate s: emptied static resources whose ReviveTime is over grow back.
    void Tick(double now);

    const NatureResource* Find(std::int32_t id) const;
    bool Contains(std::int32_t id) const { return resources.contains(id); }
    // Whether (x, y) is farther than `margin` from the edge of every resource.
    bool Clear(float x, float y, float margin) const;
    // The emptied static resources and the live dynamic ones, as a new scene is told of them.
    void ListInto(protocol::GameDataResp& data) const;
    // A dynamic resource appears (told to every player in the room).
    void Add(std::int32_t id, pbcomm::EResType type, const std::string& resName, float x, float y,
             float radius, int maxCount, std::int32_t fromEntity);

    // Operate: gathering at a resource (id 0: the bare ground), or eating the edible prop in hand;
    // each at most once per HumanOperateCD (RoomMath::CooledDown).
    void OnGather(RoomPlayer& player, const std::string& data, double now);
    // A refused Operate is answered with ORTNone (and logged).
    void RefuseOperate(RoomPlayer& player, const std::string& why);

private:
    void Gathered(NatureResource& resource, double now);

    RoomState& state;
    RoomOutbox& outbox;
    RoomVitals& vitals;
    std::map<std::int32_t, NatureResource> resources;  // by id
    double nextCheckAt = 0;
};

}  // namespace sw
