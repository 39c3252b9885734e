// The hub against the local server itself (its HTTP gate and TCP game server on loopback):
// both sides must agree on discovery, the version query, the frames, the version check and the
// ping.
#include "frontend/FrontendScenes.h"
#include "net/BuildSettings.h"
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/store/ScopedProfile.h"
#include "server/LocalServer.h"
#include "screens/MsgBoxManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace sw {
namespace {

class HubWithServer : public ::testing::Test {
protected:
    void Run(const std::function<void(ServerSettings&)>& adjust) {
        const char* assets = std::getenv("SHOREWILD_ASSETS");
        ASSERT_NE(assets, nullptr);
        ServerSettings settings = ServerSettings::Integrated(profile.Dir(), assets);
        adjust(settings);
        server = std::make_unique<LocalServer>(settings);
        ASSERT_TRUE(server->Start());
        BuildSettings build;
        build.WebServiceBase = server->WebServiceBase();
        build.DefaultGateAddress = server->GateAddress();
        build.VersionVal = "1.0";
        engine = std::make_unique<Engine>();
        engine->GetScenes().RegisterScene(
            "Init", [build](Engine& e) { Client::Create(e.GetWorld(), build, FrontendScenes::HubScreensFor(e)); });
        engine->GetScenes().LoadScene("Init");
        engine->Step(0.0);
        ASSERT_NE(Client::Instance(), nullptr);
    }

    void TearDown() override {
        engine.reset();
        if (server) server->Stop();
    }

    // Frames of `dt` of frame clock until `done` holds; the wall-clock bound stops a broken test.
    // Waiting for the network uses frames of zero length: unpaced frames would run the frame
    // clock past the connect time-out before loopback has answered.
    template <typename Pred>
    bool Until(Pred done, double dt = 0.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine->Step(dt);
        }
        return true;
    }

    bool BoxShown(const std::string& text) {
        MsgBoxManager* boxes = MsgBoxManager::Instance();
        return boxes && boxes->IsShowingBoxWith(text);
    }

    LogCapture log;
    ScopedProfile profile;
    std::unique_ptr<LocalServer> server;
    std::unique_ptr<Engine> engine;
};

TEST_F(HubWithServer, VersionIsAcceptedAndPingsAreAnswered) {
    Run([](ServerSettings&) {});
    ASSERT_TRUE(Until([] { return Client::Instance()->IsNetVerChecked(); }));
    // Any answered ping sets a delay of at least the one frame the reply waits for.
    ASSERT_TRUE(Until([] { return Client::Instance()->GetNetDelay() > 0; }, 0.01));
    EXPECT_EQ(log.CountContaining("MsgBox "), 0u);
    EXPECT_TRUE(log.Contains("Socket connected to 127.0.0.1:" + std::to_string(server->TcpPort())));
}

TEST_F(HubWithServer, OldClientIsRefusedWithTheVersionBox) {
    Run([](ServerSettings& s) { s.MinVersion = "2.0"; });
    ASSERT_TRUE(Until([&] { return BoxShown("客户端版本过低,请下载最新的客户端"); }));
    EXPECT_FALSE(Client::Instance()->IsNetVerChecked());
}

TEST_F(HubWithServer, MaintenanceNoticeIsShownAndNothingConnects) {
    Run([](ServerSettings& s) { s.Maintain = "今晚维护"; });
    ASSERT_TRUE(Until([&] { return BoxShown("今晚维护"); }));
    EXPECT_FALSE(log.Contains("Socket connected"));
}

}  // namespace
}  // namespace sw
