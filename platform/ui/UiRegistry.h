// Registers the UI component types with the engine, so templates can create them:
// "RectTransform", "Canvas", "UIText", "UIImage", "UIButton", "UIBar", "UIInputField",
// "UIGridLayout", "EventSystem", "PointerEvents". Call once at start-up (repeat calls do nothing).
#pragma once

namespace sw {

class Engine;

void RegisterUi(Engine& engine);

}  // namespace sw
