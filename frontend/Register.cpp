#include "frontend/Register.h"

#include "GateMsg.pb.h"
#include "frontend/FrontendScenes.h"
#include "frontend/TextLength.h"
#include "net/Client.h"
#include "net/HubLink.h"
#include "net/LocalStorage.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/ui/Text.h"

#include <filesystem>
#include <optional>
#include <string>

namespace sw {

std::optional<std::string_view> Register::NamePrompt(std::string_view name) {
    const std::optional<std::size_t> length = Utf16Length(name);
    if (!length) return TooShortPrompt;
    // Both limits are inclusive and count UTF-16 units: eight Chinese characters give 8 and pass,
    // five emoji give 10 and are too long, and a single emoji gives 2 and is long enough.
    if (*length > MaxNameLength) return TooLongPrompt;
    if (*length < MinNameLength) return TooShortPrompt;
    return std::nullopt;
}

void Register::Start() {
    HubLink::Listen(protocol::ReqRegister, [self = Handle<Register>(this)](const Package& pkg) {
        if (self) self->OnRegister(pkg);
    });
}

void Register::OnDestroy() { HubLink::Unlisten(protocol::ReqRegister); }

bool Register::RequestRegister(const std::string& name) {
    if (const auto prompt = NamePrompt(name)) {
        if (promptText) promptText->Value = std::string(*prompt);
        return false;
    }
    gatemsg::RequestRegister request;
    request.set_rolename(name);
    request.set_deviceid(Device::UniqueIdentifier());
    request.set_devicename(Device::Name());
    request.set_devicemodel(Device::Model());
    // Kept for OnRegister, which stores this name beside the cookie.
    inputName = name;
    HubLink::Send(protocol::ReqRegister, request);
    return true;
}

void Register::OnRegister(const Package& pkg) {
    gatemsg::ResponseRegister response;
    HubLink::Merge(pkg, response);
    if (response.error() != gatemsg::NonErr) return;
    // The reply came through the hub, so there is one; its settings name the default gate.
    const Client* hub = Client::Instance();
    const std::optional<std::filesystem::path> unwritten =
        LocalStorage::SetInitFlag(inputName, response.cookie(), hub ? hub->Settings().DefaultGateAddress : "");
    Engine& engine = GetEngine();
    if (!unwritten) {
        FrontendScenes::Switch(engine, FrontendScenes::LoginName);
        return;
    }
    if (LocalStorage::IsInited()) {
        FrontendScenes::ShowBox(engine, std::string(ProfileTitle), std::string(MemoryOnlyText) + unwritten->string(),
                                [&engine] { FrontendScenes::Switch(engine, FrontendScenes::LoginName); });
        return;
    }
    FrontendScenes::ShowBox(engine, std::string(ProfileTitle), std::string(NotStoredText) + unwritten->string(), {});
}

}  // namespace sw
