// How the front-end scenes reach the hub: register and remove their reply callbacks, send a
// message, and read a reply's payload. Every scene does these the same way, so it is written
// once; without a hub (it is being rebuilt) a send or a registration does nothing.
#pragma once

#include "net/CmdNotify.h"
#include "net/Package.h"

#include <google/protobuf/message_lite.h>

namespace sw {

class RoleInfoData;

class HubLink {
public:
    static void Listen(protocol::EClientMsg cmd, CmdNotify::CallBack callBack);
    static void Unlisten(protocol::EClientMsg cmd);
    static void Send(protocol::EClientMsg cmd, const google::protobuf::MessageLite& message);
    static void SendEmpty(protocol::EClientMsg cmd);
    // Reads the payload into `message` (merge); a payload that does not parse throws, so the
    // hub's dispatch logs it under the command's name. When the player waits for that reply the
    // hub gives the connection up first (Client::OnUnreadableReply).
    static void Merge(const Package& pkg, google::protobuf::MessageLite& message);
    // The payload as a fresh `Message` (Merge's rules).
    template <class Message>
    static Message Read(const Package& pkg) {
        Message message;
        Merge(pkg, message);
        return message;
    }
    // The local player's state; none without a hub or before the login set it.
    static RoleInfoData* Player();
};

}  // namespace sw
