// The message-box manager: one per engine, its layer above the scenes, boxes made from
// templates under it.
#include "screens/MsgBoxManager.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UiRegistry.h"
#include "platform/input/Keyboard.h"
#include "screens/EscapeCloses.h"
#include "screens/GetPropMsgBox.h"
#include "screens/MsgBox.h"
#include "screens/MsgOkCancelBox.h"
#include "screens/UiLayers.h"
#include "screens/Waitting.h"

namespace sw {

void RegisterMsgBoxTypes(Engine& engine) {
    RegisterUi(engine);
    if (engine.GetComponentTypes().Has("MsgBoxManager")) return;
    engine.RegisterComponentType<MsgBoxManager>("MsgBoxManager");
    engine.RegisterComponentType<UIMsgBox>("UIMsgBox");
    engine.RegisterComponentType<MsgBox>("MsgBox");
    engine.RegisterComponentType<MsgOkCancelBox>("MsgOkCancelBox");
    engine.RegisterComponentType<sw::Waitting>("Waitting");
    engine.RegisterComponentType<RedText>("RedText");
    engine.RegisterComponentType<GetPropMsgBox>("GetPropMsgBox");
}

MsgBoxManager* MsgBoxManager::Instance() {
    const auto* state = Engine::CurrentServices().Find<EngineState>();
    return state ? state->Live.Get() : nullptr;
}

MsgBoxManager* MsgBoxManager::Instance(Engine& engine) {
    EngineState& state = engine.Services().Get<EngineState>();
    if (MsgBoxManager* current = state.Live.Get()) return current;
    RegisterMsgBoxTypes(engine);
    if (!engine.GetWorld().Instantiate("UI/MsgBoxManager")) return nullptr;
    return state.Live.Get();  // set by the new manager's Awake
}

void MsgBoxManager::Configure(const nlohmann::json& settings) {
    auto read = [&](const char* key, std::string& field) {
        if (auto it = settings.find(key); it != settings.end() && it->is_string())
            field = it->get<std::string>();
    };
    read("msgBoxPrefab", msgBoxPrefab);
    read("resultBoxPrefab", resultBoxPrefab);
    read("okCancelBoxPrefab", okCancelBoxPrefab);
    read("eventSystemPrefab", eventSystemPrefab);
}

void MsgBoxManager::Awake() {
    EngineState& state = GetEngine().Services().Get<EngineState>();
    if (state.Live && state.Live.Get() != this) {
        inert = true;  // the first manager stays the only one
        return;
    }
    DontDestroyOnLoad(&GetGameObject());
    MsgBoxTypePrefabDict = {{EMsgBoxType::Info, msgBoxPrefab},
                            {EMsgBoxType::ResultBox, resultBoxPrefab},
                            {EMsgBoxType::OKCancel, okCancelBoxPrefab}};
    Canvas* layer = GetComponent<Canvas>();
    if (!layer) layer = &AddComponent<Canvas>();
    layer->SortingOrder = UiLayers::Boxes;
    layer->ScaleWithScreen = true;
    state.Live = this;
    redMessageComp = std::make_unique<RedMessageComp>(GetGameObject());
    getPropMsgComp = std::make_shared<GetPropMsgComp>(GetGameObject());

    if (GameObject* mask = GetGameObject().Find("Mask")) {
        Mask = mask;
        if (auto* tap = mask->GetComponent<Button>())
            tap->OnClick.AddListener([this] { OnClickCloseCurMsgBox(); });
        mask->SetActive(false);
    } else {
        Log::Error("MsgBoxManager: the template has no Mask");
    }
    if (GameObject* waiting = GetGameObject().Find("Waitting")) {
        waittingObj = waiting->GetComponent<sw::Waitting>();
        waiting->SetActive(false);
    }
}

void MsgBoxManager::Update() {
    if (getPropMsgComp) getPropMsgComp->Update();
    // Escape answers the box shown, in every scene, as a tap on its mask would (a box that
    // does not close on its mask stays), once per press.
    if (!inert && CurrentMsgBox() && Keyboard::Of(GetEngine()).GetKeyDown("Escape") &&
        !EscapeCloses::Handled(GetEngine(), true)) {
        EscapeCloses::MarkHandled(GetEngine());
        OnClickCloseCurMsgBox();
    }
}

void MsgBoxManager::RedNotice(std::string_view content) {
    if (MsgBoxManager* boxes = Instance()) boxes->ShowRedMsg(std::string(content));
}

void MsgBoxManager::ShowRedMsg(const std::string& content) {
    if (redMessageComp) redMessageComp->Show(content);
}

void MsgBoxManager::ShowGetPropMsg(const std::string& propName, int count) {
    if (getPropMsgComp) getPropMsgComp->Show(propName + " × " + std::to_string(count));
}

void MsgBoxManager::OnDestroy() {
    auto* state = GetEngine().Services().Find<EngineState>();
    if (state && state->Live.Get() == this) state->Live.Reset();
}

UIMsgBox* MsgBoxManager::CurrentMsgBox() const {
    UIMsgBox* box = curMsgBox.Get();
    return box && !box->IsClosed() ? box : nullptr;
}

bool MsgBoxManager::IsShowingBoxWith(std::string_view fragment) const {
    const UIMsgBox* box = CurrentMsgBox();
    return box && (box->ShownTitle().find(fragment) != std::string::npos ||
                   box->ShownContent().find(fragment) != std::string::npos);
}

// NOLINTNEXTLINE(readability-identifier-naming): the parameter keeps the design's name.
void MsgBoxManager::ShowMsgBox(EMsgBoxType mbType, MsgParam param, bool IsClickMask) {
    if (inert) return;
    auto it = MsgBoxTypePrefabDict.find(mbType);
    if (it == MsgBoxTypePrefabDict.end()) return;
    CheckSceneChange();
    GameObject* copy = Instantiate(it->second, &GetGameObject());
    if (!copy) return;
    if (UIMsgBox* shown = CurrentMsgBox()) shown->Close();
    UIMsgBox* box = copy->GetComponentInChildren<UIMsgBox>(true);
    if (!box) {
        Log::Error("message box template " + it->second + " has no box");
        Destroy(copy);
        return;
    }
    curMsgBox = box;
    if (GameObject* mask = Mask.Get()) mask->SetActive(true);
    bOnClickMask = IsClickMask;
    param.Mask = Mask;
    box->Show(param);
    if (SoundManager* sound = SoundManager::Instance()) sound->UIPlay(ESound::ShowMsgBox);
}

void MsgBoxManager::CheckSceneChange() {
    Scene active = GetEngine().GetScenes().GetActiveScene();
    if (active == savedScene) return;
    if (!HasEventSystems()) Instantiate(eventSystemPrefab);
    savedScene = active;
}

bool MsgBoxManager::HasEventSystems() const {
    return FindObjectOfType<EventSystem>() != nullptr;
}

void MsgBoxManager::OnClickCloseCurMsgBox() {
    if (!bOnClickMask) return;
    if (UIMsgBox* box = CurrentMsgBox()) box->Close();
}

void MsgBoxManager::CloseCurrentMsgBox() {
    if (UIMsgBox* box = CurrentMsgBox()) box->Close();
    if (GameObject* mask = Mask.Get()) mask->SetActive(false);
    curMsgBox.Reset();
}

void MsgBoxManager::Waitting() {
    if (GameObject* mask = Mask.Get()) mask->SetActive(true);
    if (sw::Waitting* waiting = waittingObj.Get()) waiting->GetGameObject().SetActive(true);
}

void MsgBoxManager::StopWaitting() {
    if (GameObject* mask = Mask.Get()) mask->SetActive(false);
    if (sw::Waitting* waiting = waittingObj.Get()) waiting->GetGameObject().SetActive(false);
}

}  // namespace sw
