// Base of everything that lives in a world and can be destroyed: game objects and components.
// Each object holds a life token; weak handles watch the token, so they read as empty the
// moment the engine tears the object down, even while its memory is still kept for the frame.
#pragma once

#include <cstdint>
#include <memory>

namespace sw {

using InstanceId = std::uint64_t;

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the process, never reused.
    InstanceId GetInstanceId() const { return instanceId; }
    // False once the engine has torn the object down (after Destroy took effect).
    bool IsAlive() const { return life != nullptr; }

    // What weak handles watch. Empty once the object is torn down.
    std::weak_ptr<const void> LifeToken() const { return life; }

protected:
    // Called by the engine when the object is torn down; every handle reads empty afterwards.
    void EndLife() { life.reset(); }

private:
    InstanceId instanceId;
    std::shared_ptr<const void> life;
};

}  // namespace sw
