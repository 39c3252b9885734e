// The operation queue of one role: packs the server relayed for it, played one per frame in
// arrival order by calling the role's reaction to each operation type. RequestOperate is the
// one way the client sends an operation.
#pragma once

#include "Protocol.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <deque>
#include <functional>
#include <map>

namespace google::protobuf {
class MessageLite;
}

namespace sw {

class GameScene;
class Role;

class OperationComponent : public Component {
public:
    OperationComponent* Init(Role& r);
    void AddOp(const protocol::OpPack& pack);
    std::size_t QueuedCount() const { return opQueue.size(); }

    // Sends one operation as a ReqOperate package; `data` may be null (empty Data).
    static void RequestOperate(protocol::EOpType opType, const google::protobuf::MessageLite* data);

protected:
    void Update() override;

private:
    using Handler = std::function<void(const protocol::OpPack&)>;

    void OnOpMove(const protocol::OpPack& pack);
    void OnStopMove(const protocol::OpPack& pack);
    void OnOpCollect(const protocol::OpPack& pack);
    void OnOpAnime(const protocol::OpPack& pack);
    void OnAttackAnime(const protocol::OpPack& pack);
    void OnAttackEffect(const protocol::OpPack& pack);
    void OnShowHandProp(const protocol::OpPack& pack);
    void OnZombieOperate(const protocol::OpPack& pack);

    std::deque<protocol::OpPack> opQueue;
    Handle<Role> owner;
    std::map<protocol::EOpType, Handler> opCallbackDict;
};

}  // namespace sw
