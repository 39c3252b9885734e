#include "frontend/InitScene.h"

#include "config/Global.h"
#include "config/ResourceConfigSource.h"
#include "frontend/FrontendScenes.h"
#include "net/Client.h"
#include "net/LocalStorage.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"

#include <filesystem>
#include <optional>
#include <string>

namespace sw {

void InitScene::Start() {
    // Nothing reads configuration before this; a table that fails to load (already logged)
    // leaves the start-up screen where it is.
    // Tables load once into Global, which lives as long as they do: a restart builds a new hub
    // but keeps the tables, whose records other objects hold by reference.
    if (!Global::Instance().IsLoaded()) {
        ResourceConfigSource source(GetEngine().GetResources());
        if (!Global::Instance().InitGlobalData(source)) return;
    }
    Device::SetKeepAwake(true);
    started = true;
    StartCoroutine(StartUp(), "StartUp");
}

Routine InitScene::StartUp() {
    bLogoAnimeDone = true;
    co_await Until{[this] {
        // The hub records the accepted version check; the flag here follows it.
        if (const Client* hub = Client::Instance(); hub && hub->IsNetVerChecked()) NetVerChecked();
        return bNetVerChecked && bLogoAnimeDone;
    }};
    // A damaged profile is reset (registration follows); the player is told so, and where the
    // damaged files are, before the registration screen asks for a name as if for the first time.
    const std::optional<std::filesystem::path> damaged = LocalStorage::TakeDamageNotice();
    const std::string_view next = LocalStorage::IsInited() ? FrontendScenes::LoginName : FrontendScenes::RegisterName;
    if (!damaged) {
        FrontendScenes::Switch(GetEngine(), next);
        co_return;
    }
    Engine& engine = GetEngine();
    FrontendScenes::ShowBox(engine, std::string(DamagedTitle), std::string(DamagedText) + damaged->string(),
                            [&engine, next] { FrontendScenes::Switch(engine, next); });
}

}  // namespace sw
