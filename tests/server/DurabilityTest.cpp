// The account database under faults: a damaged file is moved aside and the server starts on a
// fresh one; a server killed while it registers players has stored every registration it
// acknowledged; a room entry whose reply closes the connection tells no room logic of it.
#include "tests/server/ServerFixture.h"

#include "platform/core/Log.h"
#include "server/AccountWorker.h"
#include "server/GameServer.h"
#include "server/GateService.h"
#include "server/LiveRecords.h"
#include "server/Lobby.h"
#include "server/PlayerRules.h"
#include "server/ServerTables.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace sw::test {
namespace {

class DurabilityTest : public ServerFixture {};

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(DurabilityTest, ADamagedDatabaseIsMovedAsideAndAFreshOneServes) {
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"not a database", std::string(8192, 'x')},
        {"header of a database, garbage after it", std::string("SQLite format 3\0", 16) + std::string(8176, '\x7f')},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(settings.DatabasePath.string() + ".damaged");
        {
            std::ofstream out(settings.DatabasePath, std::ios::binary | std::ios::trunc);
            out << c.Bytes;
        }
        LogCapture log;
        StartServer();
        EXPECT_TRUE(log.Contains("server: account database " + settings.DatabasePath.string() + " is damaged"))
            << c.Name;
        EXPECT_TRUE(log.Contains("a fresh database is started")) << c.Name;
        EXPECT_EQ(ReadAll(settings.DatabasePath.string() + ".damaged"), c.Bytes) << "kept for inspection: " << c.Name;
        std::string cookie;
        auto peer = Player("新人", &cookie);
        EXPECT_FALSE(cookie.empty()) << "the fresh database takes registrations: " << c.Name;
        peer.reset();
        StopServer();
        std::filesystem::remove(settings.DatabasePath);
        std::filesystem::remove(settings.DatabasePath.string() + "-wal");
        std::filesystem::remove(settings.DatabasePath.string() + "-shm");
    }
}

TEST_F(DurabilityTest, AHealthyDatabaseIsNeverMovedAside) {
    StartServer();
    Player("老人");
    StopServer();
    LogCapture log;
    StartServer();
    EXPECT_FALSE(log.Contains("is damaged"));
    EXPECT_FALSE(std::filesystem::exists(settings.DatabasePath.string() + ".damaged"));
}

// A child process runs the server and is killed while a client registers one player after
// another. Every registration whose reply came back must be in the database afterwards.
TEST_F(DurabilityTest, KillDuringRegistrationsLosesNoAcknowledgedAccount) {
    int portPipe[2];
    ASSERT_EQ(::pipe(portPipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(portPipe[0]);
        LocalServer server(settings);
        std::uint16_t port = 0;
        if (server.Start()) {
            port = server.TcpPort();
        }
        if (::write(portPipe[1], &port, sizeof port) != sizeof port || port == 0) {
            ::_exit(1);
        }
        while (true) {
            ::pause();
        }
    }
    ::close(portPipe[1]);
    std::uint16_t port = 0;
    ASSERT_EQ(::read(portPipe[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    ::close(portPipe[0]);
    ASSERT_NE(port, 0);

    // Several connections keep registrations in flight together, so the kill lands while
    // batches are being written.
    std::vector<std::unique_ptr<TestPeer>> peers;
    for (int i = 0; i < 4; ++i) {
        peers.push_back(std::make_unique<TestPeer>(port));
        gatemsg::RequestCheckVersion check;
        check.set_version("1.0");
        peers.back()->Send(protocol::CheckVersion, check);
        ASSERT_TRUE(peers.back()->ReceiveCmd(protocol::CheckVersion));
    }
    std::vector<std::string> acknowledged;
    int next = 0;
    for (auto& peer : peers) {
        gatemsg::RequestRegister request;
        request.set_rolename("k" + std::to_string(next++));
        peer->Send(protocol::ReqRegister, request);
    }
    while (acknowledged.size() < 120) {
        for (auto& peer : peers) {
            const auto reply = peer->ReceiveCmd(protocol::ReqRegister);
            ASSERT_TRUE(reply);
            const auto registered = reply->As<gatemsg::ResponseRegister>();
            ASSERT_EQ(registered.error(), gatemsg::NonErr);
            acknowledged.push_back(registered.cookie());
            gatemsg::RequestRegister request;
            request.set_rolename("k" + std::to_string(next++));
            peer->Send(protocol::ReqRegister, request);
        }
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the server stopped by itself with status " << status;
    peers.clear();

    auto store = OpenStore();
    ASSERT_TRUE(store);
    for (const auto& cookie : acknowledged) {
        EXPECT_TRUE(store->FindByCookie(cookie)) << "an acknowledged registration was lost";
    }
}

// The entry reply is one frame too many for a client that reads nothing: the send closes the
// connection, the close takes the player out of the room again, and the room logic's enter
// listener must not be called (there is no room to hand it).
TEST_F(DurabilityTest, AnEntryReplyOverTheSendLimitTellsNoListener) {
    const ServerTables tables;
    auto store = AccountStore::Open(settings.DatabasePath);
    ASSERT_TRUE(store);
    const auto rooms = settings.ResolveRooms(tables);
    ASSERT_TRUE(rooms);
    GameServer game;  // not started: the test runs its context by hand
    AccountWorker accounts(*store, game.Io());
    LiveRecords records(accounts);
    Lobby lobby(game, records, tables, *rooms, settings.RestartGemCost);
    GateService gate(game, accounts, records, lobby, tables, settings);
    int entries = 0;
    int leaves = 0;
    lobby.AddEnterListener([&](Room& room, Session&) { entries += room.ID == 5; });
    lobby.AddLeaveListener([&](Room&, Session&) { ++leaves; });

    const auto registered = store->Register(PlayerRules::NewPlayer("满了", 3, tables), {"id", "name", "model"});
    ASSERT_TRUE(registered.Ok);
    const auto settle = [&] {
        do {
            accounts.WaitIdle();
        } while (game.Io().poll() > 0);
        game.Io().restart();
    };

    for (const bool full : {false, true}) {
        // A socket that never connected and whose context never runs: what is sent stays queued.
        asio::io_context never;
        asio::ip::tcp::socket socket(never);
        std::error_code ignored;
        socket.open(asio::ip::tcp::v4(), ignored);
        auto session = std::make_shared<Session>(
            full ? 2 : 1, std::move(socket), [](Session&, std::int16_t, std::span<const std::uint8_t>) {},
            [&](Session& closed) {
                lobby.Leave(closed);
                records.Release(closed);
            });
        session->State.VersionAccepted = true;
        records.Claim(*session, *store->FindById(registered.Ok->Player.Id), {});  // the worker is idle
        ASSERT_TRUE(session->State.Player);
        const std::size_t queued = full ? Session::MaxQueuedFrames : 1;
        for (std::size_t i = 0; i < queued; ++i) {
            ASSERT_TRUE(session->Send(protocol::Ping, std::span<const std::uint8_t>{}));
        }
        roommsg::IntoRoomRequest request;
        request.set_roomid(5);
        request.set_intotype(roommsg::Normal);
        const std::string payload = request.SerializeAsString();
        entries = 0;
        game.Dispatch(*session, protocol::IntoRoom,
                      std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
        settle();
        if (full) {
            EXPECT_FALSE(session->IsOpen()) << "the reply over the limit closed the connection";
            EXPECT_EQ(session->State.RoomID, 0);
            EXPECT_EQ(entries, 0);
            EXPECT_TRUE(lobby.FindRoom(5)->Players.empty());
        } else {
            EXPECT_TRUE(session->IsOpen());
            EXPECT_EQ(session->State.RoomID, 5);
            EXPECT_EQ(entries, 1);
            session->Close("next case");
        }
    }
    EXPECT_EQ(leaves, 2) << "each entry left the room again when its connection closed";
}

}  // namespace
}  // namespace sw::test
