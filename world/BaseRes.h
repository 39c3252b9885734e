// One nature resource of the room (tree, rock, insects, meat, loess, water, fruit), a component
// of its object. Static ones are placed with the island and take their id from the object's
// name ("tree-17" is 17); dynamic ones are set up from the server's record with a sphere volume
// that slides down onto them. When the local player's role enters a resource's volume, that
// resource becomes the role's current one; leaving any volume returns it to the default loess.
// Template settings: "ResType" (EResType name or number), "MaxCount".
#pragma once

#include "Protocol.pb.h"
#include "pbcomm.pb.h"
#include "platform/core/Component.h"

#include <nlohmann/json.hpp>

namespace sw {

class BaseRes : public Component {
public:
    // Time the dynamic resource's volume takes to slide from above onto the object.
    static constexpr double VolumeDropTime = 0.2;

    int ResID = 0;
    pbcomm::EResType ResType = pbcomm::ResNone;
    int MaxCount = 0;
    bool IsDynamic = false;

    // Bare ground: id 0, loess, no scene object. One instance for the process.
    static BaseRes& DefaultLoess();

    void Configure(const nlohmann::json& settings);
    BaseRes* Init(const protocol::NatureResDynamic& resp);
    // Takes ResID from "prefix-id"; a name without a number is logged and keeps the id.
    void ReadIdFromName();

protected:
    void Awake() override;
    void OnTriggerEnter(GameObject& other) override;
    void OnTriggerExit(GameObject& other) override;
};

}  // namespace sw
