// A pressable element. OnClick listeners run in the order they were added when the button
// is pressed while shown and interactable: by a tap (down and up on it) or by Press().
#pragma once

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/ui/UiEvent.h"

namespace sw {

class Button : public Component {
public:
    bool Interactable = true;
    UiEvent<> OnClick;

    // Settings: "interactable".
    void Configure(const nlohmann::json& settings);

    // Runs the listeners if the button is active in the tree and interactable; returns
    // whether it did.
    bool Press();
    bool CanPress() const;
};

}  // namespace sw
