// Modal message boxes above every scene: one box at a time over a mask that blocks the
// screen behind it (a newer box replaces the current one), the waiting indicator, and the
// two notice streams (red lines, gained props). The
// manager's object survives scene changes; its layer draws at order 10, above the scenes.
// Made once per engine from its template ("UI/MsgBoxManager") by MsgBoxManager::Instance(engine)
// (the start-up scene does it); reached afterwards through MsgBoxManager::Instance(), the
// current engine's.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "screens/EMsgBoxType.h"
#include "screens/GetPropMsgComp.h"
#include "screens/MsgParam.h"
#include "screens/RedMessageComp.h"
#include "screens/UIMsgBox.h"

namespace sw {

class Waitting;

class MsgBoxManager : public Component {
public:
    // What an engine keeps of its manager (in its services): the live one.
    struct EngineState {
        Handle<MsgBoxManager> Live;
    };
    // The current engine's manager (Engine::CurrentServices), or null before one was made.
    static MsgBoxManager* Instance();
    // `engine`'s manager, made from "UI/MsgBoxManager" in it when there is none yet (with the
    // component types it needs). Null only when the template cannot be made.
    static MsgBoxManager* Instance(Engine& engine);

    // Template paths, from the manager's template settings.
    std::string msgBoxPrefab = "UI/MsgBox/MsgBox";
    std::string resultBoxPrefab = "UI/MsgBox/ResultBox";
    std::string okCancelBoxPrefab = "UI/MsgBox/OkCancelBox";
    std::string eventSystemPrefab = "UI/EventSystem";
    std::map<EMsgBoxType, std::string> MsgBoxTypePrefabDict;

    Handle<sw::Waitting> waittingObj;
    Handle<GameObject> Mask;
    bool bOnClickMask = false;

    // NOLINTNEXTLINE(readability-identifier-naming): the parameter keeps the design's name.
    void ShowMsgBox(EMsgBoxType mbType, MsgParam param, bool IsClickMask);
    void OnClickCloseCurMsgBox();
    void CloseCurrentMsgBox();
    void Waitting();
    void StopWaitting();
    void CheckSceneChange();
    bool HasEventSystems() const;

    // Notices: a red warning line, and "获得 name × count" queued one per second.
    void ShowRedMsg(const std::string& content);
    // A red notice through the manager, when there is one (a scene without boxes shows nothing).
    static void RedNotice(std::string_view content);
    void ShowGetPropMsg(const std::string& propName, int count);
    std::unique_ptr<RedMessageComp> redMessageComp;
    std::shared_ptr<GetPropMsgComp> getPropMsgComp;

    // The box shown, or null (a closed box counts as none at once).
    UIMsgBox* CurrentMsgBox() const;
    // A shown box whose title or text contains `fragment` (the driver's "box" condition).
    bool IsShowingBoxWith(std::string_view fragment) const;
    // Inert copies (a second manager) do nothing.
    bool IsInert() const { return inert; }

    // Settings: "msgBoxPrefab", "resultBoxPrefab", "okCancelBoxPrefab", "eventSystemPrefab".
    void Configure(const nlohmann::json& settings);

protected:
    void Awake() override;
    void Update() override;  // the gained-prop queue
    void OnDestroy() override;

private:
    Handle<UIMsgBox> curMsgBox;
    Scene savedScene{"", -2};  // no scene has this handle: the first box always checks
    bool inert = false;
};

// Registers "MsgBoxManager", "MsgBox", "MsgOkCancelBox", "UIMsgBox", "Waitting", "RedText"
// and "GetPropMsgBox" for
// templates (and the platform UI types). Repeats do nothing.
void RegisterMsgBoxTypes(Engine& engine);

}  // namespace sw
