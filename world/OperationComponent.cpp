#include "world/OperationComponent.h"

#include "config/EnumName.h"
#include "config/Global.h"
#include "net/HubLink.h"
#include "net/WireCheck.h"
#include "platform/core/Log.h"
#include "world/PayloadParse.h"
#include "world/Role.h"

namespace sw {

OperationComponent* OperationComponent::Init(Role& r) {
    opQueue.clear();
    owner = Handle<Role>(r);
    opCallbackDict.clear();
    // In the order of the operation table; OpReady, DropProp and None have no handler.
    opCallbackDict[protocol::Move] = [this](const protocol::OpPack& p) { OnOpMove(p); };
    opCallbackDict[protocol::StopMove] = [this](const protocol::OpPack& p) { OnStopMove(p); };
    opCallbackDict[protocol::Operate] = [this](const protocol::OpPack& p) { OnOpCollect(p); };
    opCallbackDict[protocol::OperateAnime] = [this](const protocol::OpPack& p) { OnOpAnime(p); };
    opCallbackDict[protocol::AttackAnime] = [this](const protocol::OpPack& p) { OnAttackAnime(p); };
    opCallbackDict[protocol::OTAttack] = [this](const protocol::OpPack& p) { OnAttackEffect(p); };
    opCallbackDict[protocol::ShowHandProp] = [this](const protocol::OpPack& p) { OnShowHandProp(p); };
    opCallbackDict[protocol::ZombieOperate] = [this](const protocol::OpPack& p) { OnZombieOperate(p); };
    return this;
}

// The queue holds its own copy, and its length has no limit: ten packs added at once take ten
// frames to play.
void OperationComponent::AddOp(const protocol::OpPack& pack) { opQueue.push_back(pack); }

void OperationComponent::Update() {
    if (opQueue.empty()) return;
    // Exactly one pack per frame; taken out first, so a pack that fails is not played again.
    protocol::OpPack pack = std::move(opQueue.front());
    opQueue.pop_front();
    auto handler = opCallbackDict.find(pack.optype());
    if (handler == opCallbackDict.end()) {
        Log::Info("cant fin op type " + EnumName(pack.optype()));
        return;
    }
    try {
        handler->second(pack);
    } catch (const std::exception& e) {
        Log::Error(std::string("op ") + protocol::EOpType_Name(pack.optype()) + ": " + e.what());
    }
}

// The operation is wrapped twice: an OpStopMove, for example, is serialized into the pack's data,
// and the pack goes out as ReqOperate. The type set here tells the receiver how to parse the data.
void OperationComponent::RequestOperate(protocol::EOpType opType, const google::protobuf::MessageLite* data) {
    protocol::OpPack pack;
    pack.set_optype(opType);
    if (data) pack.set_data(data->SerializeAsString());
    HubLink::Send(protocol::ReqOperate, pack);
}

void OperationComponent::OnOpMove(const protocol::OpPack& pack) {
    auto data = ParsePayload<protocol::OpMove>(pack.data());
    if (!WireCheck(Global::Instance()).Move(data)) return;
    if (Role* role = owner.Get()) role->Move(data);
}

void OperationComponent::OnStopMove(const protocol::OpPack& pack) {
    auto data = ParsePayload<protocol::OpStopMove>(pack.data());
    if (!WireCheck(Global::Instance()).StopMove(data)) return;
    if (Role* role = owner.Get()) role->OnStopMove(data);
}

void OperationComponent::OnOpCollect(const protocol::OpPack& pack) {
    auto data = ParsePayload<protocol::OpOperateRes>(pack.data());
    if (Role* role = owner.Get()) role->CollectResp(data);
}

void OperationComponent::OnOpAnime(const protocol::OpPack& pack) {
    auto data = ParsePayload<protocol::OpAnime>(pack.data());
    if (Role* role = owner.Get()) role->OnOperateAnime(data);
}

void OperationComponent::OnAttackAnime(const protocol::OpPack& pack) {
    auto data = ParsePayload<protocol::OpAttackAnimeResp>(pack.data());
    if (!WireCheck(Global::Instance()).AttackAnime(data)) return;
    if (Role* role = owner.Get()) role->OnAttackAnime(data);
}

void OperationComponent::OnAttackEffect(const protocol::OpPack& pack) {
    auto data = ParsePayload<protocol::OpAttackResp>(pack.data());
    if (!WireCheck(Global::Instance()).Attack(data)) return;
    if (Role* role = owner.Get()) role->OnAttackEffect(data);
}

void OperationComponent::OnShowHandProp(const protocol::OpPack& pack) {
    auto data = ParsePayload<protocol::OpShowHandProp>(pack.data());
    if (Role* role = owner.Get()) role->OnShowPropInHand(data.prop());
}

void OperationComponent::OnZombieOperate(const protocol::OpPack& pack) {
    auto data = ParsePayload<protocol::UpdateSpeed>(pack.data());
    if (!WireCheck(Global::Instance()).Speed(data.speed(), "ZombieOperate")) return;
    if (Role* role = owner.Get()) role->UpdateSpeed(data.speed());
}

}  // namespace sw
