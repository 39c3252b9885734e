// The driver's view of the island scene's room: reads the game scene's registries, camera and
// labels into the WorldQuery shape. Outside the island (no live game scene) there is no view.
#pragma once

#include "app/driver/WorldQuery.h"

namespace sw {

class GameScene;
class World;

class IslandWorldView : public WorldQuery {
public:
    explicit IslandWorldView(World& world) : world(world) {}

    // This view while a game scene is live, else null (the empty answer).
    const WorldQuery* Current() const;

    std::optional<int> LocalRole() const override;
    int CurRes() const override;
    std::optional<WorldCamera> Camera() const override;
    std::vector<WorldEntity> Entities() const override;
    std::vector<WorldResource> Resources() const override;
    std::vector<WorldWaiting> Waiting() const override;
    std::vector<int> Lingering() const override;
    std::vector<WorldFlyProp> FlyProps() const override;
    std::vector<WorldEffect> Effects() const override;

private:
    GameScene* Scene() const;

    World& world;
};

}  // namespace sw
