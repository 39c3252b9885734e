#include "tests/role/RoleFixture.h"

#include "config/Global.h"
#include "hud/GameMainUI.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/core/Resources.h"
#include "platform/ui/Text.h"
#include "platform/world/MeshAsset.h"
#include "world/GameScene.h"
#include "world/Role.h"

#include <chrono>
#include <thread>

namespace sw::test {

void StickProbe::FixedUpdate() {
    Role* r = role.Get();
    if (!r) return;
    ++step;
    Client* hub = Client::Instance();
    // The queue length is compared just around LocalMove, so packages queued elsewhere in the step
    // are not counted. Steps without a role return earlier, so positions[i] belongs to step i + 1.
    std::size_t before = hub->QueuedSendCount();
    r->LocalMove(stick);
    if (hub->QueuedSendCount() > before) sentOn.push_back(step);
    positions.push_back(r->GetTransform().Position());
}

void RoleFixture::SetUpTestSuite() {
    // The base goes first, since the copy below must be the last write of role.json in assetCopy.
    IslandFixture::SetUpTestSuite();
    // The content's role, not the island tests' bare one.
    std::filesystem::copy_file(Resources::DefaultRoot() / "Entity/role.json", assetCopy / "Entity/role.json",
                               std::filesystem::copy_options::overwrite_existing);
}

void RoleFixture::SetUp() {
    IslandFixture::SetUp();
    RegisterMeshes(GetEngine());
}

Role& RoleFixture::Local() { return *Scene().LocalRole(); }

StickProbe& RoleFixture::Stick(glm::vec2 direction) {
    auto* probe = GetWorld().FindObjectOfType<StickProbe>();
    if (!probe) {
        probe = &GetWorld().CreateGameObject("Stick").AddComponent<StickProbe>();
        // The probe takes the HUD joystick's place: the joystick would call LocalMove with its
        // own (zero) direction on the same steps.
        if (GameMainUI* hud = MainUI()) hud->RegisterMoveCallBack(nullptr, nullptr);
    }
    probe->role = Handle<Role>(Local());
    probe->stick = direction;
    return *probe;
}

std::vector<protocol::OpPack> RoleFixture::SentOps(std::size_t n) {
    std::vector<protocol::OpPack> out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // May give fewer than `n` packs after five seconds, or more, as the inner loop empties
    // whatever has arrived.
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
        peer.Poll(std::chrono::milliseconds(2));
        while (auto frame = peer.Take(static_cast<std::int16_t>(protocol::ReqOperate))) {
            protocol::OpPack pack;
            EXPECT_TRUE(pack.ParseFromString(frame->Data));
            out.push_back(pack);
        }
    }
    return out;
}

std::vector<protocol::OpPack> RoleFixture::OpsWithin(int frames) {
    std::vector<protocol::OpPack> out;
    Step(frames);
    // Every pack those frames wrote is at the peer once the frame counts agree, however slowly
    // the socket thread runs.
    AllWrittenArrived();
    while (auto frame = peer.Take(static_cast<std::int16_t>(protocol::ReqOperate))) {
        protocol::OpPack pack;
        EXPECT_TRUE(pack.ParseFromString(frame->Data));
        out.push_back(pack);
    }
    return out;
}

bool RoleFixture::RedNoticeShown(const std::string& text) {
    for (const Text* t : GetWorld().FindObjectsOfType<Text>())
        if (t->Value == text && t->GetGameObject().ActiveInHierarchy()) return true;
    return false;
}

int RoleFixture::SetHand(int prop) {
    // Zero or a negative `prop` empties the hand.
    Local().AddPropInHand(prop > 0 ? Global::Instance().PropConfig.GetCfg(prop) : nullptr);
    OpsWithin(2);  // the ShowHandProp it sends
    return Local().curHandProp.Prop;
}

}  // namespace sw::test
