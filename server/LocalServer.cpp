#include "server/LocalServer.h"

#include "server/AccountStore.h"
#include "server/AccountWorker.h"
#include "server/ClusterEvents.h"
#include "server/GameServer.h"
#include "server/GateService.h"
#include "server/HttpGate.h"
#include "server/LiveRecords.h"
#include "server/Lobby.h"
#include "server/MetricsText.h"
#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/ShardRegistry.h"
#include "server/room/RoomService.h"
#include "server/room/WorldTables.h"

#include <algorithm>
#include <future>
#include <random>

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
    // This process's name in the market's notifications, so it passes over its own.
    const std::string origin = std::to_string(std::random_device{}()) + "-" + std::to_string(std::random_device{}());
    store = settings.DatabaseUrl.empty() ? AccountStore::Open(settings.DatabasePath)
                                         : AccountStore::OpenPostgres(settings.DatabaseUrl, origin);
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
    if (!settings.DatabaseUrl.empty()) {
        // The market's news from the other shards, handed to the network thread.
        ClusterEvents::Handlers news;
        news.Published = [this] { game->Post([this] { roomService->GetMarket().SyncListings(); }); };
        news.Resync = [this] {
            game->Post([this] {
                roomService->GetMarket().SyncListings();
                gate->CheckLeases();
            });
        };
        news.Sold = [this](std::int64_t goods, std::int64_t seller, std::int32_t earn) {
            game->Post([this, goods, seller, earn] { roomService->GetMarket().SoldElsewhere(goods, seller, earn); });
        };
        news.TakeOver = [this](std::int64_t player) { game->Post([this, player] { gate->TakeOver(player); }); };
        news.Released = [this](std::int64_t player) { game->Post([this, player] { gate->Released(player); }); };
        events = ClusterEvents::Open(settings.DatabaseUrl, origin, std::move(news));
        if (!events) {
            Stop();
            return false;
        }
    }
    const auto boundTcp = game->Start(settings.BindAddress, settings.TcpPort);
    if (!boundTcp) {
        Stop();
        return false;
    }
    roomCount = rooms->size();
    http = std::make_unique<HttpGate>(
        settings, *boundTcp, [this] { return Metrics(); },
        [this, ownTcp = *boundTcp]() -> HttpGate::GameServerAddress {
            // Set once the shard has joined, while the gate already serves: read atomically.
            ShardRegistry* registry = joined.load(std::memory_order_acquire);
            if (registry == nullptr) {
                return {settings.PublicHost, ownTcp};
            }
            const ShardAddress chosen = registry->Choose();
            return {chosen.Host, chosen.TcpPort};
        });
    const auto boundHttp = http->Start(settings.BindAddress, settings.HttpPort);
    if (!boundHttp) {
        Stop();
        return false;
    }
    tcpPort = *boundTcp;
    httpPort = *boundHttp;
    if (!settings.DatabaseUrl.empty()) {
        std::vector<std::int32_t> ids;
        for (const RoomSetting& room : *rooms) {
            ids.push_back(room.ID);
        }
        ShardTiming timing;
        timing.Heartbeat = settings.ShardHeartbeat;
        timing.Stale = settings.ShardStale;
        timing.Forget = std::max(timing.Forget, 6 * settings.ShardStale);
        shards = ShardRegistry::Open(settings.DatabaseUrl, {0, settings.PublicHost, httpPort, tcpPort, 0},
                                     std::move(ids), [game = game.get()] { return game->ConnectionsOpen(); }, timing,
                                     ClusterEvents::ListenerName(origin));
        if (!shards) {
            Stop();
            return false;
        }
        shards->Start();
        joined.store(shards.get(), std::memory_order_release);
    }
    running = true;
    ServerLog::Info("started: gate " + GateAddress() + ", game port " + std::to_string(tcpPort) + ", " +
                    std::to_string(rooms->size()) + " room(s), database " + settings.DatabaseName() +
                    ", content " + settings.AssetsDir.string());
    return true;
}

void LocalServer::Stop() {
    const bool wasRunning = running;
    running = false;
    if (shards) {
        shards->Stop();  // first: discovery sends no one here from now on
    }
    if (events) {
        events->Stop();  // before the network thread it posts to
    }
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
    joined.store(nullptr, std::memory_order_release);
    shards.reset();
    events.reset();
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

std::string LocalServer::Metrics() const {
    MetricsText out;
    out.Gauge("shorewild_players_online", "Accounts logged in on this server now.",
              static_cast<double>(game->PlayersOnline()));
    out.Gauge("shorewild_rooms", "Rooms this server serves.", static_cast<double>(roomCount));
    out.Gauge("shorewild_rooms_active", "Rooms with players (ticking) now.",
              static_cast<double>(roomService->ActiveRooms()));
    out.Histogram("shorewild_room_tick_seconds", "Wall time of one room tick.", roomService->TickTimes());
    out.Histogram("shorewild_purchase_seconds", "One purchase, from its request to its answer once it is durable.",
                  roomService->GetMarket().PurchaseTimes());
    out.Counter("shorewild_frames_received_total", "Frames received from game connections.",
                game->ReceivedFrames());
    out.Counter("shorewild_frames_sent_total", "Frames written to game connections.", game->SentFrames());
    out.Counter("shorewild_frames_dropped_total", "Frames dropped beyond their connection's frame budget.",
                game->DroppedFrames());
    out.Counter("shorewild_login_takeovers_total",
                "Logins that closed an older connection of the same account on this server.",
                game->LoginTakeOvers());
    out.Counter("shorewild_lease_takeovers_total",
                "Logins that took an account's lease from another server (which saved and closed its session).",
                gate->LeaseTakeOvers());
    out.Gauge("shorewild_db_queue_depth", "Database work waiting or in the batch under way.",
              static_cast<double>(accounts->QueueDepth()));
    out.Histogram("shorewild_db_transaction_seconds", "Time of one database batch, from its begin to its commit.",
                  accounts->BatchTimes());
    out.Counter("shorewild_db_operations_total", "Database work run.", accounts->Operations());
    out.Counter("shorewild_db_failed_batches_total", "Database batches that did not commit.",
                accounts->FailedBatches());
    return out.Text();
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
    // The posted task holds done by reference, so this frame has to outlive it.
    done.get_future().wait();
}

bool LocalServer::ReopenBugLog() {
    return http && http->ReopenBugLog();
}

std::string LocalServer::GateAddress() const {
    return settings.PublicHost + ":" + std::to_string(httpPort);
}

std::string LocalServer::WebServiceBase() const {
    return "http://" + GateAddress();
}

}  // namespace sw
