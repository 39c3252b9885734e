// The UI's component type names.
#include "platform/ui/UiRegistry.h"

#include "platform/core/Engine.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

namespace sw {

void RegisterUi(Engine& engine) {
    if (engine.GetComponentTypes().Has("RectTransform")) return;
    engine.RegisterComponentType<RectTransform>("RectTransform");
    engine.RegisterComponentType<Canvas>("Canvas");
    engine.RegisterComponentType<Text>("UIText");
    engine.RegisterComponentType<Image>("UIImage");
    engine.RegisterComponentType<Button>("UIButton");
    engine.RegisterComponentType<Bar>("UIBar");
    engine.RegisterComponentType<InputField>("UIInputField");
    engine.RegisterComponentType<GridLayout>("UIGridLayout");
    engine.RegisterComponentType<EventSystem>("EventSystem");
    engine.RegisterComponentType<PointerEvents>("PointerEvents");
    engine.RegisterComponentType<ScrollView>("UIScrollView");
    engine.RegisterComponentType<RectMask>("UIRectMask");
}

}  // namespace sw
