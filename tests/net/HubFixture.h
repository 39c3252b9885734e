// A hub in a running engine, with the services it talks to on loopback: a web server that
// answers discovery and the version query (Base64 JSON, as the real one), and a test peer as the
// game server. Waiting steps frames of zero length, so no timer moves while the test waits for
// the network; time moves only through Advance.
#pragma once

#include "frontend/FrontendScenes.h"
#include "net/BuildSettings.h"
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/store/ScopedProfile.h"
#include "tests/net/LoopbackPeer.h"
#include "tests/storage/TestWebServer.h"
#include "screens/MsgBoxManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <mutex>

namespace sw::test {

using Bytes = std::vector<std::uint8_t>;

template <typename Message>
Bytes Serialized(const Message& message) {
    Bytes out(message.ByteSizeLong());
    message.SerializeToArray(out.data(), static_cast<int>(out.size()));
    return out;
}

// One frame written by the client: length (whole frame), command, payload.
struct ClientFrame {
    std::int32_t Length = 0;
    std::int16_t Cmd = 0;
    Bytes Payload;
};

class HubTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.WebServiceBase = "http://" + web.Address();
        settings.DefaultGateAddress = web.Address();
        settings.DownloadPage = "http://127.0.0.1/download";
        settings.VersionVal = "1.0";
        Device::ClearOpenedUrls();
        SetGateReply({{"server", "127.0.0.1"}, {"port", std::to_string(peer.Port())}});

        web.Server.Get("/api/ServerAddress.php", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(Base64(nlohmann::json{{"server", web.Address()}}.dump()), "text/plain");
        });
        web.Server.Get("/gate", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            gateTargets.push_back(req.target);
            res.set_content(Base64(gateReply), "text/plain");
        });

        engine = std::make_unique<Engine>();
        engine->GetScenes().RegisterScene(
            "Init", [this](Engine& e) { Client::Create(e.GetWorld(), settings, FrontendScenes::HubScreensFor(e)); });
    }

    void TearDown() override {
        engine.reset();
    }

    void SetGateReply(const nlohmann::json& reply) {
        std::lock_guard lock(mutex);
        gateReply = reply.dump();
    }

    // Loads the start-up scene, which makes the hub; discovery starts when it is enabled.
    void Start() {
        engine->GetScenes().LoadScene("Init");
        engine->Step(0.0);
        ASSERT_NE(Client::Instance(), nullptr);
    }

    Client& Hub() { return *Client::Instance(); }

    // Zero-length frames until `done` holds; the wall-clock bound only stops a broken test.
    template <typename Pred>
    bool Pump(Pred done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine->Step(0.0);
        }
        return true;
    }

    // Frames of frame clock, `dt` each.
    void Advance(double seconds, double dt = 0.02) {
        for (long i = 0, n = std::lround(seconds / dt); i < n; ++i) engine->Step(dt);
    }

    // The next frame the client wrote, read while frames keep running (the socket is written
    // from the hub's tick).
    std::optional<ClientFrame> ReadFrame(bool runFrames = true) {
        if (runFrames && !Pump([&] { return peer.Readable(); })) return std::nullopt;
        std::optional<Bytes> header = peer.Read(6);
        if (!header) return std::nullopt;
        ClientFrame frame;
        frame.Length = static_cast<std::int32_t>((*header)[0] | (*header)[1] << 8 | (*header)[2] << 16 |
                                                 (*header)[3] << 24);
        frame.Cmd = static_cast<std::int16_t>((*header)[4] | (*header)[5] << 8);
        if (frame.Length < 6) return std::nullopt;
        if (frame.Length > 6) {
            auto payload = peer.Read(static_cast<std::size_t>(frame.Length - 6));
            if (!payload) return std::nullopt;
            frame.Payload = std::move(*payload);
        }
        return frame;
    }

    // Connects the hub to the peer; the hub's version check is read and answered.
    void ConnectAndCheck(bool accepted = true) {
        ASSERT_TRUE(Pump([&] { return peerAccepted(); }));
        auto check = ReadFrame();
        ASSERT_TRUE(check);
        ASSERT_EQ(check->Cmd, protocol::CheckVersion);
        gatemsg::RequestCheckVersion request;
        ASSERT_TRUE(request.ParseFromArray(check->Payload.data(), static_cast<int>(check->Payload.size())));
        EXPECT_EQ(request.version(), "1.0");
        gatemsg::CheckViersionRes reply;
        reply.set_ischeck(accepted);
        peer.Send(ServerFrame(protocol::CheckVersion, Serialized(reply)));
        if (accepted) {
            ASSERT_TRUE(Pump([&] { return Hub().IsNetVerChecked(); }));
        }
    }

    // Accepting blocks, so it is tried between frames until the connect has been made.
    bool peerAccepted() {
        if (accepted) return true;
        accepted = peer.Accept(0);
        return accepted;
    }

    // Boxes asked for since the capture began: the hub logs each one as "MsgBox title: text"
    // (the manager shows only the newest, so the log is the record of how many there were).
    std::size_t BoxesWith(const std::string& title, const std::string& text) {
        return log.CountContaining("MsgBox " + title + ": " + text);
    }
    std::size_t BoxCount() {
        std::size_t count = 0;
        for (const LogLine& line : log.Lines()) count += line.Text.starts_with("MsgBox ");
        return count;
    }

    // The box the message-box manager shows now, or null.
    UIMsgBox* CurrentBox() {
        MsgBoxManager* boxes = MsgBoxManager::Instance();
        return boxes ? boxes->CurrentMsgBox() : nullptr;
    }
    // Presses the shown box's OK button, as the player does.
    bool PressOk() {
        UIMsgBox* box = CurrentBox();
        Button* ok = box ? box->btnOk.Get() : nullptr;
        return ok != nullptr && ok->Press();
    }

    LogCapture log;
    ScopedProfile profile;
    TestWebServer web;
    LoopbackPeer peer;
    BuildSettings settings;  // the hubs' settings, pointing at `web`
    std::unique_ptr<Engine> engine;
    std::mutex mutex;
    std::string gateReply;
    std::vector<std::string> gateTargets;
    bool accepted = false;
};

}  // namespace sw::test
