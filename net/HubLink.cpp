#include "net/HubLink.h"

#include "net/Client.h"

#include <stdexcept>
#include <string>

namespace sw {

void HubLink::Listen(protocol::EClientMsg cmd, CmdNotify::CallBack callBack) {
    if (Client* hub = Client::Instance()) hub->cmdNotify.RegisterCallBack(cmd, std::move(callBack));
}

void HubLink::Unlisten(protocol::EClientMsg cmd) {
    if (Client* hub = Client::Instance()) hub->cmdNotify.UnRegisterCallBack(cmd);
}

void HubLink::Send(protocol::EClientMsg cmd, const google::protobuf::MessageLite& message) {
    Client* hub = Client::Instance();
    if (hub == nullptr) return;
    if (auto pkg = Package::FromMessage(cmd, message)) hub->Send(std::move(*pkg));
}

void HubLink::SendEmpty(protocol::EClientMsg cmd) {
    if (Client* hub = Client::Instance()) hub->Send(Package(cmd, std::vector<std::uint8_t>{}));
}

RoleInfoData* HubLink::Player() {
    const Client* hub = Client::Instance();
    return hub ? hub->PlayerData() : nullptr;
}

void HubLink::Merge(const Package& pkg, google::protobuf::MessageLite& message) {
    const auto& data = pkg.GetData();
    const std::string bytes(data.begin(), data.end());
    if (!message.MergeFromString(bytes)) {
        // A reply the player waits for that cannot be read gives the connection up (with the
        // restart box) instead of leaving the screen waiting.
        if (Client* hub = Client::Instance()) hub->OnUnreadableReply(pkg.GetCmd());
        throw std::runtime_error("payload does not parse as " + message.GetTypeName());
    }
}

}  // namespace sw
