// Arbitrary client commands through the server's dispatch: the access checks, the version
// check, registration, login and the lobby, for a connection that has not passed the version
// check, one that has, and one logged in to a stored account. The account store is a real
// SQLite database (in memory). Replies go to a socket that was never connected, so each send
// fails and closes the fuzzed connection the way a lost client does.
//
// Input: byte 0 picks the connection's state (mod 3); then frames of
// [cmd: int16 LE][size: uint16 LE, at most 2046][payload].
#include "server/AccountStore.h"
#include "server/AccountWorker.h"
#include "server/GameServer.h"
#include "server/GateService.h"
#include "server/LiveRecords.h"
#include "server/Lobby.h"
#include "server/PlayerRules.h"
#include "server/ServerFrame.h"
#include "server/ServerSettings.h"
#include "server/ServerTables.h"
#include "server/Session.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct World {
    World() {
        settings.Rooms = {{1, pbcomm::GTMelee, 2}, {2, pbcomm::GTTeam, 0}};
        store = sw::AccountStore::Open(":memory:");
        if (!store) {
            std::abort();
        }
        const auto rooms = settings.ResolveRooms(tables);
        if (!rooms) {
            std::abort();
        }
        accounts = std::make_unique<sw::AccountWorker>(*store, game.Io());
        records = std::make_unique<sw::LiveRecords>(*accounts);
        lobby = std::make_unique<sw::Lobby>(game, *records, tables, *rooms, settings.RestartGemCost);
        gate = std::make_unique<sw::GateService>(game, *accounts, *records, *lobby, tables, settings);
        const auto registered =
            store->Register(sw::PlayerRules::NewPlayer("fuzzer", 3, tables), {"id", "name", "model"});
        if (!registered.Ok) {
            std::abort();
        }
        playerId = registered.Ok->Player.Id;
    }

    asio::io_context io;
    sw::ServerTables tables;
    sw::ServerSettings settings;
    std::unique_ptr<sw::AccountStore> store;
    sw::GameServer game;
    std::unique_ptr<sw::AccountWorker> accounts;
    std::unique_ptr<sw::LiveRecords> records;
    std::unique_ptr<sw::Lobby> lobby;
    std::unique_ptr<sw::GateService> gate;
    std::int64_t playerId = 0;
    std::uint64_t nextSession = 1;
};

// Runs the socket's handlers and the database completions until nothing is left to do.
void Settle(World& world) {
    do {
        world.accounts->WaitIdle();
        world.io.poll();
        world.io.restart();
    } while (world.game.Io().poll() > 0);
    world.game.Io().restart();
}

World& TheWorld() {
    static World world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    World& world = TheWorld();
    asio::ip::tcp::socket socket(world.io);
    std::error_code ignored;
    socket.open(asio::ip::tcp::v4(), ignored);
    auto session = std::make_shared<sw::Session>(
        world.nextSession++, std::move(socket),
        [](sw::Session&, std::int16_t, std::span<const std::uint8_t>) {},
        [&world](sw::Session& closed) {
            world.lobby->Leave(closed);
            world.records->Release(closed);
        });

    const int mode = data[0] % 3;
    session->State.VersionAccepted = mode >= 1;
    if (mode == 2) {
        auto stored = world.store->FindById(world.playerId);
        if (!stored) {
            std::abort();  // the stored account must stay readable whatever was sent
        }
        world.records->Claim(*session, std::move(*stored), {});
        Settle(world);
        if (!session->State.Player) {
            std::abort();  // the previous input's connection let the record go
        }
    }

    std::size_t at = 1;
    while (at + 4 <= size) {
        const auto cmd = static_cast<std::int16_t>(data[at] | data[at + 1] << 8);
        std::size_t length = static_cast<std::size_t>(data[at + 2] | data[at + 3] << 8);
        at += 4;
        if (length > sw::ServerFrame::MaxPayload) {
            length = sw::ServerFrame::MaxPayload;
        }
        if (length > size - at) {
            length = size - at;
        }
        world.game.Dispatch(*session, cmd, std::span(data + at, length));
        at += length;
        Settle(world);
    }
    session->Close("input done");
    Settle(world);
    if (session->State.RoomID != 0) {
        std::abort();  // a closed connection is in no room
    }
    return 0;
}
