#include "tests/frontend/FrontendFixture.h"

#include "frontend/FrontendScenes.h"
#include "net/BuildSettings.h"
#include "net/Client.h"
#include "net/LocalStorage.h"
#include "net/Package.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRegistry.h"
#include "platform/ui/UiTree.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>

namespace sw::test {

void FrontendFixture::SetUp() {
    peer.Reset();
    gate = std::make_unique<TestGate>(peer.Port());
    BuildSettings settings;
    settings.WebServiceBase = gate->Base();
    settings.DefaultGateAddress = gate->Address();
    engine = std::make_unique<Engine>();
    RegisterUi(*engine);
    FrontendScenes::RegisterAll(*engine, settings);
    // The island is the app's (tests/island plays it); here a stand-in gives the lobby's way
    // into a room a scene to arrive in.
    engine->GetScenes().RegisterScene(std::string(FrontendScenes::IslandName),
                                      [](Engine& e) { e.GetWorld().CreateGameObject("IslandStandIn"); });
    runner = std::make_unique<HeadlessRunner>(*engine);
}

void FrontendFixture::TearDown() {
    // The runner was built on a reference to the engine, so it goes first.
    runner.reset();
    engine.reset();  // destroys the hub, which closes its connection
    gate.reset();
}

std::string FrontendFixture::SceneName() const { return engine->GetScenes().GetActiveScene().Name; }

void FrontendFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        runner->Step(1);
        peer.Poll(std::chrono::milliseconds(0));
    }
}

// The condition is tested before each frame and once after the last, so one that already holds
// costs no frame.
bool FrontendFixture::StepUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        runner->Step(1);
        peer.Poll(std::chrono::milliseconds(1));
    }
    return condition();
}

bool FrontendFixture::StepUntilScene(std::string_view scene, int maxFrames) {
    // The name alone would also match a scene that is about to be replaced, hence the check for a
    // pending switch.
    return StepUntil([&] { return SceneName() == scene && !engine->GetScenes().IsSwitchPending(); }, maxFrames);
}

// A frame that arrived before the call counts too; on a time-out the result is empty.
std::optional<PeerFrame> FrontendFixture::Expect(protocol::EClientMsg cmd, int maxFrames) {
    const auto wanted = static_cast<std::int16_t>(cmd);
    const bool arrived = StepUntil(
        [&] {
            for (const auto& f : peer.Frames())
                if (f.Cmd == wanted) return true;
            return false;
        },
        maxFrames);
    if (!arrived) return std::nullopt;
    return peer.Take(wanted);
}

bool FrontendFixture::ArrivesWithin(protocol::EClientMsg cmd, int frames) {
    Step(frames);
    // A marker queued after those frames goes out behind everything they sent, and the socket
    // keeps the order: once it has reached the peer, so has any frame of `cmd` the frames wrote,
    // however slowly the machine runs. The hub flushes its queue in its tick, hence one more frame.
    Client* hub = Client::Instance();
    if (hub == nullptr) {
        ADD_FAILURE() << "no hub to send the marker through";
        return true;
    }
    const std::string marker = "end of the frames under test";
    hub->Send(Package(protocol::NoneCmd, std::span(reinterpret_cast<const std::uint8_t*>(marker.data()), marker.size())));
    runner->Step(1);
    // The wall-clock bound only stops a broken test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto markerAt = [&] {
        const auto& got = peer.Frames();
        return std::find_if(got.begin(), got.end(), [&](const PeerFrame& frame) {
            return frame.Cmd == protocol::NoneCmd && frame.Data == marker;
        });
    };
    while (markerAt() == peer.Frames().end() && std::chrono::steady_clock::now() < deadline) {
        peer.Poll(std::chrono::milliseconds(1));
    }
    const auto at = markerAt();
    if (at == peer.Frames().end()) {
        ADD_FAILURE() << "the marker sent after the frames did not reach the peer";
        return true;
    }
    // Only what went out ahead of the marker counts: the extra frame may send more behind it.
    const bool sent = std::any_of(peer.Frames().begin(), at, [&](const PeerFrame& frame) { return frame.Cmd == cmd; });
    peer.Take(static_cast<std::int16_t>(protocol::NoneCmd));  // nothing else sends the empty command
    if (sent) peer.Take(static_cast<std::int16_t>(cmd));      // the oldest, ahead of the marker
    return sent;
}

void FrontendFixture::Deliver(std::size_t frames) {
    // Waits on the socket (wall clock, not the game clock) until the frames the peer sent are
    // queued in the hub, then steps one frame, which dispatches them all.
    Client* hub = Client::Instance();
    ASSERT_NE(hub, nullptr);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (hub->ReceivedCount() < frames && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(hub->ReceivedCount(), frames) << "the peer's frames did not arrive";
    Step(1);
}

bool FrontendFixture::AllWrittenArrived() {
    Client* hub = Client::Instance();
    if (hub == nullptr) {
        ADD_FAILURE() << "no hub whose frames to wait for";
        return false;
    }
    const std::uint64_t written = hub->GetTraffic().FramesOut;
    // The wall-clock bound only stops a broken test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (peer.FramesCut() < written && std::chrono::steady_clock::now() < deadline) {
        peer.Poll(std::chrono::milliseconds(1));
    }
    if (peer.FramesCut() < written) {
        ADD_FAILURE() << "the peer has " << peer.FramesCut() << " of the " << written << " frames the hub wrote";
        return false;
    }
    return true;
}

void FrontendFixture::StartAndAcceptVersion(std::string_view expectedScene) {
    engine->GetScenes().LoadScene(FrontendScenes::InitName);
    const auto check = Expect(protocol::CheckVersion);
    ASSERT_TRUE(check) << "the hub sent no version check";
    gatemsg::CheckViersionRes accepted;
    accepted.set_ischeck(true);
    Reply(protocol::CheckVersion, accepted);
    ASSERT_TRUE(StepUntilScene(expectedScene)) << "scene is " << SceneName();
}

void FrontendFixture::EnterLobby(const gatemsg::RoleData& role, const std::vector<gatemsg::GoldTransactionMsg>& mails) {
    // The stored name and cookie must be there before Init loads: they lead the hub to Login
    // instead of Register.
    LocalStorage::SetInitFlag("tester", "cookie-1", gate->Address());
    StartAndAcceptVersion(FrontendScenes::LoginName);
    ASSERT_TRUE(Expect(protocol::ReqLogin));
    gatemsg::LoginResponse login;
    login.set_state(true);
    *login.mutable_roleinfo() = role;
    for (const auto& mail : mails) login.add_mails()->set_content(mail.SerializeAsString());
    Reply(protocol::ReqLogin, login);
    ASSERT_TRUE(StepUntilScene(FrontendScenes::LobbyName));
}

std::string FrontendFixture::TextAt(std::string_view path) {
    const auto element = UiTree::Find(GetWorld(), path);
    // The marker names the path, so a failed comparison shows which element was missing.
    return element ? element->Label : std::string("<missing ") + std::string(path) + ">";
}

std::string FrontendFixture::MarkupAt(std::string_view path) {
    const auto element = UiTree::Find(GetWorld(), path);
    return element && element->TextPart ? element->TextPart->Value : std::string("<no text at ") + std::string(path) + ">";
}

bool FrontendFixture::Visible(std::string_view path) {
    const auto element = UiTree::Find(GetWorld(), path);
    return element && element->Visible;
}

bool FrontendFixture::Interactable(std::string_view path) {
    const auto element = UiTree::Find(GetWorld(), path);
    return element && element->Interactable;
}

bool FrontendFixture::Click(std::string_view path) { return UiTree::ClickPath(GetWorld(), path).Ok; }

bool FrontendFixture::Input(std::string_view path, std::string_view text) {
    return UiTree::SetInput(GetWorld(), path, text).Ok;
}

}  // namespace sw::test
