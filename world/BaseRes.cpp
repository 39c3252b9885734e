/*
 * Identifies a resource and makes the local player's role aware of it. A placed resource gets its
 * id from its name in Awake; Init instead takes the id from the server's message and the type from
 * the configured record, and renames the object to the same pattern. The trigger callbacks then
 * hand the resource, or the default loess on leaving, to the role.
 */
#include "world/BaseRes.h"

#include "config/Global.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/world/SphereTrigger.h"
#include "world/Role.h"

#include <charconv>
#include <string_view>

namespace sw {

namespace {

// The role a volume's object belongs to, when it is the local player's.
Role* LocalRoleOf(GameObject& other) {
    Role* role = other.GetComponentInParent<Role>();
    return role && role->IsLocal() ? role : nullptr;
}

}  // namespace

BaseRes& BaseRes::DefaultLoess() {
    static BaseRes& loess = *[] {
        static BaseRes res;
        res.ResID = 0;
        res.ResType = pbcomm::Loess;
        return &res;
    }();
    return loess;
}

void BaseRes::Configure(const nlohmann::json& settings) {
    if (auto type = settings.find("ResType"); type != settings.end()) {
        pbcomm::EResType parsed = pbcomm::ResNone;
        // Both forms are checked against the enum; a value that fails is logged and ResType stays
        // as it was.
        if (type->is_number_integer() && pbcomm::EResType_IsValid(type->get<int>()))
            ResType = static_cast<pbcomm::EResType>(type->get<int>());
        else if (type->is_string() && pbcomm::EResType_Parse(type->get<std::string>(), &parsed))
            ResType = parsed;
        else
            Log::Error("BaseRes: unknown ResType " + type->dump());
    }
    MaxCount = settings.value("MaxCount", MaxCount);
}

void BaseRes::Awake() { ReadIdFromName(); }

void BaseRes::ReadIdFromName() {
    const std::string& name = GetGameObject().GetName();
    std::string_view rest(name);
    auto dash = rest.find('-');
    bool ok = false;
    int id = 0;
    if (dash != std::string_view::npos) {
        rest.remove_prefix(dash + 1);
        // The second piece only: "a-5-b" reads 5 and stops at the next dash.
        rest = rest.substr(0, rest.find('-'));
        // The whole piece must be a number: "17" gives 17, while "17x" or an empty piece is
        // refused.
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
        ok = ec == std::errc() && end == rest.data() + rest.size() && !rest.empty();
    }
    if (ok)
        ResID = id;
    else
        Log::Info("err res name " + name);
}

BaseRes* BaseRes::Init(const protocol::NatureResDynamic& resp) {
    const pbcfg::AnimalRes* record = Global::Instance().AnimalResCfg.Get(resp.resname());
    // Returns before anything is changed, so the resource keeps its id, type and name and gets no
    // volume.
    if (!record) {
        Log::Error("动物资源配置没找到" + resp.resname());
        return this;
    }
    ResID = resp.id();
    GetGameObject().SetName(resp.resname() + "-" + std::to_string(resp.id()));
    IsDynamic = resp.fromentityid() > 0;
    ResType = record->res();

    float scaleX = GetTransform().LossyScale().x;
    // The record's radius is divided by the world scale: 2 on an object scaled by 4 gives 0.5. A
    // zero scale skips the division.
    float radius = scaleX != 0.0f ? record->radius() / scaleX : record->radius();
    SphereTrigger& volume = AddComponent<SphereTrigger>();
    volume.SetRadius(radius);
    volume.SetCenter({0.0f, 3.0f * radius, 0.0f});
    Handle<SphereTrigger> handle(volume);
    StartCoroutine([this, handle, radius]() -> Routine {
        double start = GetTime().TimeSinceStart();
        // The handle turns empty when the volume is destroyed, which ends the slide.
        while (SphereTrigger* v = handle.Get()) {
            // t runs from 0 to 1: after 0.05 of the 0.2 seconds it is 0.25, and the centre is at
            // 2.25 times the radius.
            double t = (GetTime().TimeSinceStart() - start) / VolumeDropTime;
            if (t >= 1.0) {
                v->SetCenter({0.0f, 0.0f, 0.0f});
                break;
            }
            v->SetCenter({0.0f, static_cast<float>(3.0 * radius * (1.0 - t)), 0.0f});
            co_await NextFrame{};
        }
    }, "DropVolume");
    return this;
}

void BaseRes::OnTriggerEnter(GameObject& other) {
    if (Role* role = LocalRoleOf(other)) role->SetCurCollectEnv(*this);
}

void BaseRes::OnTriggerExit(GameObject& other) {
    if (Role* role = LocalRoleOf(other)) role->SetCurCollectEnv(DefaultLoess());
}

}  // namespace sw
