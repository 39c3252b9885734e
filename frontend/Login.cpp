#include "frontend/Login.h"

#include "GateMsg.pb.h"
#include "frontend/FrontendScenes.h"
#include "net/Client.h"
#include "net/HubLink.h"
#include "net/LocalStorage.h"
#include "platform/core/Log.h"

#include <stdexcept>

namespace sw {

void Login::Start() {
    Log::Info("Login");
    HubLink::Listen(protocol::ReqLogin, [self = Handle<Login>(this)](const Package& pkg) {
        if (self) self->OnLogin(pkg);
    });
    LoginRequest();
}

void Login::OnDestroy() { HubLink::Unlisten(protocol::ReqLogin); }

void Login::LoginRequest() {
    gatemsg::RequestLogin request;
    request.set_cookie(LocalStorage::GetCookie());
    HubLink::Send(protocol::ReqLogin, request);
}

void Login::OnLogin(const Package& pkg) {
    gatemsg::LoginResponse response;
    HubLink::Merge(pkg, response);
    if (!response.state()) {
        FrontendScenes::Switch(GetEngine(), FrontendScenes::RegisterName);
        return;
    }
    Client* hub = Client::Instance();
    if (hub == nullptr) return;
    // A reply whose bag or mails do not parse builds no state (logged); the lobby needs one.
    if (!hub->SetLocalRoleData(response)) {
        hub->OnUnreadableReply(pkg.GetCmd());
        // Throwing skips the switch below, so the login scene stays open; the dispatcher catches
        // and logs what a callback throws.
        throw std::runtime_error("login reply gives no player state");
    }
    FrontendScenes::Switch(GetEngine(), FrontendScenes::LobbyName);
}

}  // namespace sw
