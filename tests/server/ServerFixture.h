// A running LocalServer on loopback ports 0 with its database in a private temporary folder,
// and helpers that walk a test peer through the version check, registration and login.
#pragma once

#include "server/AccountStore.h"
#include "server/LocalServer.h"
#include "tests/server/TestPeer.h"

#include "GateMsg.pb.h"
#include "Protocol.pb.h"
#include "RoomMsg.pb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace sw::test {

class ServerFixture : public ::testing::Test {
protected:
    ServerFixture();
    ~ServerFixture() override;

    // Settings of the next StartServer: ports 0, files in the temporary folder, an empty
    // content pack (built-in tables) and three rooms: 2 (GTTeam, 2 players), 5 (GTMelee),
    // 9 (GTHat).
    ServerSettings settings;

    void StartServer();
    void StopServer();
    LocalServer& Server() { return *server; }

    // The version Connect() sends.
    std::string clientVersion = "1.0";

    // A connected peer whose version check passed.
    std::unique_ptr<TestPeer> Connect();
    // Registers `name` and returns the reply.
    gatemsg::ResponseRegister Register(TestPeer& peer, const std::string& name);
    gatemsg::LoginResponse Login(TestPeer& peer, const std::string& cookie);
    // A new peer, registered as `name` and logged in; the cookie is stored in `cookie`.
    std::unique_ptr<TestPeer> Player(const std::string& name, std::string* cookie = nullptr);
    roommsg::IntoRoomResponse Enter(TestPeer& peer, int room, roommsg::EIntoRoomType type);

    // A second handle on the server's database, for arranging and checking stored state.
    std::unique_ptr<AccountStore> OpenStore();

    std::filesystem::path dir;

private:
    std::unique_ptr<LocalServer> server;
};

}  // namespace sw::test
