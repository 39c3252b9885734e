#include "server/LocalServer.h"

#include "server/AccountStore.h"
#include "server/AccountWorker.h"
#include "server/GameServer.h"
#include "server/GateService.h"
#include "server/HttpGate.h"
#include "server/LiveRecords.h"
#include "server/Lobby.h"
#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/room/RoomService.h"
#include "server/room/WorldTables.h"

#include <future>

namespace sw {

LocalServer::LocalServer(ServerSettings settings) : settings(std::move(settings)) {}

LocalServer::~LocalServer() {
    Stop();
}

bool LocalServer::Start() {
    if (running) {
        return true;
    }
    tables = std::make_unique<ServerTables>(ServerTables::Load(settings.AssetsDir));
    const auto rooms = settings.ResolveRooms(*tables);
    if (!rooms) {
        Stop();
        return false;
    }
    store = AccountStore::Open(settings.DatabasePath);
    if (!store) {
        Stop();
        return false;
    }
    game = std::make_unique<GameServer>();
    game->SetIdleLimits(settings.Idle);
    game->SetFloodLimits(settings.Flood);
    game->SetNetSim(settings.NetSim);
    accounts = std::make_unique<AccountWorker>(*store, game->Io());
    records = std::make_unique<LiveRecords>(*accounts);
    lobby = std::make_unique<Lobby>(*game, *records, *tables, *rooms, settings.RestartGemCost);
    roomService = std::make_unique<RoomService>(*game, *lobby, *accounts, *records, *tables,
                                                WorldTables::Load(settings.AssetsDir), settings.RoomClock,
                                                settings.RoomSeed);
    gate = std::make_unique<GateService>(*game, *accounts, *records, *lobby, *tables, settings);
    const auto boundTcp = game->Start(settings.BindAddress, settings.TcpPort);
    if (!boundTcp) {
        Stop();
        return false;
    }
    http = std::make_unique<HttpGate>(settings, *boundTcp);
    const auto boundHttp = http->Start(settings.BindAddress, settings.HttpPort);
    if (!boundHttp) {
        Stop();
        return false;
    }
    tcpPort = *boundTcp;
    httpPort = *boundHttp;
    running = true;
    ServerLog::Info("started: gate " + GateAddress() + ", game port " + std::to_string(tcpPort) + ", " +
                    std::to_string(rooms->size()) + " room(s), database " + settings.DatabasePath.string());
    return true;
}

void LocalServer::Stop() {
    const bool wasRunning = running;
    running = false;
    if (http) {
        http->Stop();
    }
    if (game) {
        game->Stop();  // waits for the completions of database work in flight
    }
    if (accounts) {
        accounts->Stop();
    }
    http.reset();
    gate.reset();
    roomService.reset();
    lobby.reset();
    records.reset();
    accounts.reset();
    game.reset();
    store.reset();
    tables.reset();
    httpPort = 0;
    tcpPort = 0;
    if (wasRunning) {
        ServerLog::Info("stopped");
    }
}

void LocalServer::CloseIdleConnections() {
    if (game) {
        game->CloseIdleConnections();
    }
}

std::uint64_t LocalServer::DroppedFrames() const {
    return game ? game->DroppedFrames() : 0;
}

void LocalServer::TickRooms() {
    if (!running) {
        return;
    }
    std::promise<void> done;
    game->Post([this, &done] {
        roomService->TickAll();
        done.set_value();
    });
    done.get_future().wait();
}

std::string LocalServer::GateAddress() const {
    return settings.PublicHost + ":" + std::to_string(httpPort);
}

std::string LocalServer::WebServiceBase() const {
    return "http://" + GateAddress();
}

}  // namespace sw
