// Arbitrary frames through the whole receive side of a real hub: cut, queued, drained and
// dispatched to every registered callback - the hub's own handlers (connect and disconnect
// notices, version check, ping) and, for every other server-to-client command of the catalogue,
// a callback that parses the payload with its message (and the nested message of the envelopes)
// the way the scene handlers do. A payload that does not parse makes its callback throw, which
// the dispatcher must catch and log. One callback removes and re-registers itself while it runs.
#include "GateMsg.pb.h"
#include "PbCfg.pb.h"
#include "Protocol.pb.h"
#include "RoomMsg.pb.h"
#include "net/Client.h"
#include "net/PackageQueue.h"
#include "net/StateObject.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

template <typename Message>
Message Parse(const sw::Package& pkg) {
    Message message;
    if (!message.ParseFromArray(pkg.GetData().data(), static_cast<int>(pkg.GetData().size()))) {
        throw std::runtime_error("payload is not a " + message.GetTypeName());
    }
    return message;
}

template <typename Message>
void ParseNested(const std::string& bytes) {
    Message inner;
    if (!inner.ParseFromString(bytes)) throw std::runtime_error("nested payload is not a " + inner.GetTypeName());
}

// Callbacks for the commands that the scenes and panels own.
void RegisterSceneCallbacks(sw::CmdNotify& n) {
    n.RegisterCallBack(protocol::ReqLogin, [](const sw::Package& p) {
        auto reply = Parse<gatemsg::LoginResponse>(p);
        ParseNested<pbcfg::Bag>(reply.roleinfo().bagdata());
        for (const auto& mail : reply.mails()) ParseNested<gatemsg::GoldTransactionMsg>(mail.content());
    });
    n.RegisterCallBack(protocol::ReqRegister, [](const sw::Package& p) { Parse<gatemsg::ResponseRegister>(p); });
    n.RegisterCallBack(protocol::IntoRoom, [](const sw::Package& p) { Parse<roommsg::IntoRoomResponse>(p); });
    n.RegisterCallBack(protocol::ReqRoomInfos, [](const sw::Package& p) { Parse<roommsg::LobbyInfo>(p); });
    n.RegisterCallBack(protocol::ReqOperate, [](const sw::Package& p) {
        auto op = Parse<protocol::OpPack>(p);
        ParseNested<protocol::OpOperateRes>(op.data());
    });
    n.RegisterCallBack(protocol::GameEvent, [](const sw::Package& p) {
        auto event = Parse<protocol::GameEventPackage>(p);
        ParseNested<protocol::EntityDataList>(event.data());
    });
    n.RegisterCallBack(protocol::ReqGameData, [](const sw::Package& p) { Parse<protocol::GameDataResp>(p); });
    n.RegisterCallBack(protocol::AIActionMsg, [](const sw::Package& p) {
        auto action = Parse<protocol::AIAction>(p);
        ParseNested<protocol::AIChase>(action.data());
    });
    n.RegisterCallBack(protocol::PlayerExitGame, [](const sw::Package& p) { Parse<protocol::PlayerExit>(p); });
    n.RegisterCallBack(protocol::UpdateRoleData, [](const sw::Package& p) { Parse<protocol::UpdateRoleRes>(p); });
    n.RegisterCallBack(protocol::MakeProp, [](const sw::Package& p) { Parse<protocol::PropMakeResp>(p); });
    n.RegisterCallBack(protocol::MallRequest, [](const sw::Package& p) {
        auto reply = Parse<protocol::MallDataResp>(p);
        for (const auto& item : reply.datas()) ParseNested<pbcomm::MallDataItem>(item.data());
    });
    n.RegisterCallBack(protocol::PostGoods, [](const sw::Package& p) { Parse<protocol::PublishGoodsResp>(p); });
    n.RegisterCallBack(protocol::MallBuy, [](const sw::Package& p) { Parse<protocol::MallBuyResp>(p); });
    n.RegisterCallBack(protocol::DropPropResult, [](const sw::Package& p) { Parse<protocol::DropPropResp>(p); });
    n.RegisterCallBack(protocol::ExitRoom, [&n](const sw::Package&) {
        // Removing itself mid-call must not destroy the running callback.
        auto self = [](const sw::Package&) {};
        n.UnRegisterCallBack(protocol::ExitRoom);
        n.RegisterCallBack(protocol::ExitRoom, self);
    });
    n.RegisterCallBack(protocol::Debug, [](const sw::Package&) { throw 42; });  // not an exception type
}

sw::Engine& TheEngine() {
    static sw::Engine* engine = new sw::Engine();  // lives for the whole process
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Dispatch failures and boxes are logged; the capture keeps them, cleared per input.
    static sw::LogCapture* lines = new sw::LogCapture();
    lines->Clear();
    sw::Engine& engine = TheEngine();
    // The boxes the hub asks for are kept here, so their OK actions can be run below.
    std::vector<std::pair<std::string, std::function<void()>>> boxes;
    sw::HubScreens screens;
    screens.ShowBox = [&boxes](const std::string& title, const std::string&, std::function<void()> onOk) {
        boxes.emplace_back(title, std::move(onOk));
    };
    sw::Client& hub = sw::Client::Create(engine.GetWorld(), sw::BuildSettings{}, screens);
    RegisterSceneCallbacks(hub.cmdNotify);

    auto state = std::make_unique<sw::StateObject>();
    sw::PackageQueue queue;
    state->Feed(std::span(data, size),
                [&](std::span<const std::uint8_t> body) { queue.Push(sw::Package::FromBody(body)); });
    hub.cmdNotify.DoCallBack(nullptr);
    while (auto pkg = queue.TryPop()) hub.cmdNotify.DoCallBack(&*pkg);
    // The timed actions, in whatever state the frames left the hub.
    hub.ConnectTimeOut();
    hub.PingToServer();
    for (const auto& [title, onOk] : boxes) {
        if (onOk) onOk();  // the download page; no restart action was handed in
    }

    engine.GetWorld().DestroyImmediate(&hub.GetGameObject());
    engine.Step(0.0);  // frees the hub
    sw::Device::ClearOpenedUrls();
    return 0;
}
