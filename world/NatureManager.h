// Every nature resource of the room by id, static and dynamic: shows and hides them as the
// server reports, marks an emptied tree with the "wood" effect, and creates dynamic resources,
// holding back those that come from an entity until that entity has left the registry.
#pragma once

#include "Protocol.pb.h"
#include "platform/core/Handle.h"

#include <glm/gtc/quaternion.hpp>
#include <map>
#include <vector>

namespace sw {

class BaseRes;
class GameObject;
class GameScene;

struct SpawnItem {
    protocol::NatureResDynamic Res;
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class NatureManager {
public:
    NatureManager(const std::vector<BaseRes*>& res, GameScene& gs);

    void Update();
    // The registered resource, or null.
    BaseRes* GetRes(int id) const;
    void ResEmpty(int rID);
    void SpawnNewStaticRes(int rID);
    void AddRes(const protocol::NatureResDynamic& resp);
    void SpawnRes(const protocol::NatureResDynamic& resp, glm::quat rotation);
    void ResEmptyEffect(BaseRes& res);

    const std::map<int, Handle<BaseRes>>& Resources() const { return resDict; }
    const std::vector<SpawnItem>& Waiting() const { return waitingSpawnList; }
    const std::map<int, Handle<GameObject>>& EmptyEffects() const { return resEmptyEffectDict; }

private:
    std::map<int, Handle<GameObject>> resEmptyEffectDict;
    std::map<int, Handle<BaseRes>> resDict;
    std::vector<SpawnItem> waitingSpawnList;
    GameScene& world;
};

}  // namespace sw
