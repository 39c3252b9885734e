#include "server/room/RoomService.h"

#include "server/AccountWorker.h"
#include "server/ServerLog.h"
#include "server/GameServer.h"
#include "server/Lobby.h"
#include "server/ServerTables.h"
#include "server/Session.h"

#include <asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <system_error>

namespace sw {

RoomService::RoomService(GameServer& server, Lobby& lobby, AccountWorker& accounts, LiveRecords& records,
                         const ServerTables& tables, WorldTables worldTables, Clock givenClock,
                         std::optional<std::uint64_t> givenSeed)
    : server(server),
      lobby(lobby),
      accounts(accounts),
      records(records),
      tables(tables),
      // NOLINTNEXTLINE(performance-move-const-arg): WorldTables only copies (a copy rebuilds its lookups); once per start.
      world(std::move(worldTables)),
      clock(std::move(givenClock)),
      seed(givenSeed) {
    if (seed) {
        ServerLog::Info("rooms seeded from " + std::to_string(*seed));
    }
    if (!clock) {
        const auto start = std::chrono::steady_clock::now();
        clock = [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    }
    lobby.AddEnterListener([this](Room& room, Session& session) {
        LiveRoom& live = RoomOf(room.ID);
        live.World->Join(session.Id(), session.State.IDInRoom, *session.State.Player, clock(),
                         session.State.Restarted);
        StartTicking(live);
    });
    lobby.AddLeaveListener([this](Room& room, Session& session) {
        LiveRoom& live = RoomOf(room.ID);
        live.World->Leave(session.Id(), clock());
        if (live.World->IsEmpty() && live.Ticking) {
            live.Ticking = false;
            activeRooms.fetch_sub(1, std::memory_order_relaxed);
            live.Timer.cancel();
        }
    });
    server.Register(protocol::ReqGameData, EAccess::LoggedIn, [this](Session& session, std::span<const std::uint8_t>) {
        if (session.State.RoomID != 0) {
            RoomOf(session.State.RoomID).World->OnGameData(session.Id(), clock());
        }
    });
    server.Register(protocol::ReqOperate, EAccess::LoggedIn,
                    [this](Session& session, std::span<const std::uint8_t> payload) {
                        if (session.State.RoomID == 0) {
                            return;
                        }
                        RoomWorld& room = *RoomOf(session.State.RoomID).World;
                        protocol::OpPack pack;
                        if (!pack.ParseFromArray(payload.data(), static_cast<int>(payload.size()))) {
                            room.OnUnreadablePack(session.Id(), clock());
                            return;
                        }
                        room.OnOperate(session.Id(), pack, clock());
                    });
    server.Register(protocol::MakeProp, EAccess::LoggedIn, [this](Session& session, std::span<const std::uint8_t> payload) {
        protocol::PropMake request;
        if (session.State.RoomID == 0 || !ParsePayload(session, protocol::MakeProp, payload, request)) {
            return;
        }
        RoomOf(session.State.RoomID).World->OnMakeProp(session.Id(), request, clock());
    });
    RegisterMarket();
}

RoomWorld* RoomService::Playing(Session& session) {
    if (session.State.RoomID == 0) {
        return nullptr;
    }
    RoomWorld* room = RoomOf(session.State.RoomID).World.get();
    const RoomPlayer* player = room->FindPlayer(session.Id());
    // A player counts as playing once OnGameData has made it active and until it dies; a session
    // the world does not know gives nullptr too.
    return player && player->Active && !player->Dead ? room : nullptr;
}

void RoomService::RegisterMarket() {
    market = std::make_unique<Market>(accounts, records, tables, world, [this](Session& session) {
        if (session.State.RoomID != 0) {
            RoomOf(session.State.RoomID).World->ReloadBag(session.Id());
        }
    });
    server.Register(protocol::MallRequest, EAccess::LoggedIn,
                    [this](Session& session, std::span<const std::uint8_t> payload) {
                        protocol::ReqMallData request;
                        if (ParsePayload(session, protocol::MallRequest, payload, request)) {
                            session.Send(static_cast<std::int16_t>(protocol::MallRequest),
                                         market->Page(*session.State.Player, request));
                        }
                    });
    // Selling and buying change the bag, which the room world of the player keeps parsed: they
    // are served to players in a room that asked for the game data, and the world reads the
    // bag again afterwards.
    server.Register(protocol::PostGoods, EAccess::LoggedIn,
                    [this](Session& session, std::span<const std::uint8_t> payload) {
                        protocol::PublishGoods request;
                        if (ParsePayload(session, protocol::PostGoods, payload, request) && Playing(session)) {
                            return market->Publish(session, request);
                        }
                        protocol::PublishGoodsResp refused;
                        refused.set_err(protocol::ErrorUnkonw);
                        session.Send(static_cast<std::int16_t>(protocol::PostGoods), refused);
                    });
    server.Register(protocol::MallBuy, EAccess::LoggedIn,
                    [this](Session& session, std::span<const std::uint8_t> payload) {
                        protocol::ReqMallBuy request;
                        if (ParsePayload(session, protocol::MallBuy, payload, request) && Playing(session)) {
                            return market->Buy(session, request);
                        }
                        protocol::MallBuyResp refused;
                        refused.set_err(protocol::ErrorUnkonw);
                        refused.set_gold(session.State.Player->Gold);
                        refused.set_gem(session.State.Player->Gem);
                        session.Send(static_cast<std::int16_t>(protocol::MallBuy), refused);
                    });
}

RoomService::~RoomService() {
    for (auto& [id, room] : rooms) {
        room.Ticking = false;
        // cancel() reports a failure by throwing, which would end the program from a destructor;
        // the room has stopped ticking either way (Ticking is false).
        try {
            room.Timer.cancel();
        } catch (const std::system_error&) {
        }
        if (room.TickMs.empty()) continue;
        // What the room's ticks cost, for load runs: nearest-rank percentiles.
        std::vector<float>& ms = room.TickMs;
        std::sort(ms.begin(), ms.end());
        auto at = [&ms](double q) {
            const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(ms.size())));
            return ms[std::min(ms.size() - 1, rank == 0 ? 0 : rank - 1)];
        };
        char line[160];
        std::snprintf(line, sizeof line, "room %d ticks: %zu, p50 %.3f ms, p99 %.3f ms, max %.3f ms", id, ms.size(),
                      static_cast<double>(at(0.50)), static_cast<double>(at(0.99)), static_cast<double>(ms.back()));
        ServerLog::Info(line);
    }
}

void RoomService::SendTo(std::uint64_t sessionId, protocol::EClientMsg cmd,
                         std::span<const std::span<const std::uint8_t>> payloads) {
    Session* session = server.FindSession(sessionId);
    if (!session) {
        return;
    }
    for (const auto payload : payloads) {
        // A client too far behind is dropped once the room's call has returned: closing it
        // here would take the player out of the room (Leave) in the middle of the call that is
        // sending, which goes on with a changed player list and with its message buffer
        // overwritten by the leave's own messages.
        if (session->QueueFull()) {
            // The id is captured and looked up again, as the session may be gone when this runs.
            // The rest of the batch is dropped.
            asio::post(server.Io(), [this, sessionId] {
                if (Session* behind = server.FindSession(sessionId)) {
                    behind->Close("client does not read its replies");
                }
            });
            return;
        }
        session->Send(static_cast<std::int16_t>(cmd), payload);
    }
}

RoomService::LiveRoom& RoomService::RoomOf(std::int32_t id) {
    auto [it, created] = rooms.try_emplace(id, server.Io());
    if (created) {
        it->second.World = std::make_unique<RoomWorld>(
            id, tables, world,
            [this](std::uint64_t sessionId, protocol::EClientMsg cmd, std::span<const std::uint8_t> payload) {
                SendTo(sessionId, cmd, {&payload, 1});
            },
            // The record is the account's live one: saved on the database worker once the
            // writes queued before are done, so the network thread never waits for the disk.
            // The player's connection, if still open, reads its next command only once the save
            // is durable, so what it sends after (an exit, a re-entry) finds the record written.
            // True means handed over; a failed save is logged.
            [this](const PlayerRecord& record) {
                records.Save(record.Id);
                return true;
            },
            RoomSeed(seed, id));
        it->second.World->SetSendMany(
            [this](std::uint64_t sessionId, protocol::EClientMsg cmd,
                   std::span<const std::span<const std::uint8_t>> payloads) { SendTo(sessionId, cmd, payloads); });
        // Creatures, drops and flights take their ids from the room's counter, as players do.
        it->second.World->SetIdAllocator([this, id] {
            Room* room = lobby.FindRoom(id);
            return room ? room->AllocateEntityId() : 0;
        });
    }
    return it->second;
}

void RoomService::StartTicking(LiveRoom& room) {
    if (room.Ticking) {
        return;
    }
    room.Ticking = true;
    activeRooms.fetch_add(1, std::memory_order_relaxed);
    room.Timer.expires_after(TickPeriod);
    Arm(room);
}

void RoomService::Arm(LiveRoom& room) {
    room.Timer.async_wait([this, &room](std::error_code error) {
        if (error || !room.Ticking) {
            return;
        }
        const auto started = std::chrono::steady_clock::now();
        room.World->Tick(clock());
        const auto took = std::chrono::steady_clock::now() - started;
        tickTimes.Observe(took);
        if (room.TickMs.size() < MaxTickSamples) {
            room.TickMs.push_back(std::chrono::duration<float, std::milli>(took).count());
        }
        // Fixed rate: the next tick is due one period after this one was, not after it ran.
        room.Timer.expires_at(room.Timer.expiry() + TickPeriod);
        Arm(room);
    });
}

std::uint32_t RoomService::RoomSeed(std::optional<std::uint64_t> seed, std::int32_t roomId) {
    if (!seed) {
        return static_cast<std::uint32_t>(std::random_device{}());
    }
    // seed_seq mixes every word into every output word, so neighbouring seeds and ids give
    // unrelated streams; its algorithm is fixed by the standard, so a seed means the same
    // stream with every library.
    std::seed_seq words{static_cast<std::uint32_t>(*seed), static_cast<std::uint32_t>(*seed >> 32),
                        static_cast<std::uint32_t>(roomId)};
    std::uint32_t out = 0;
    words.generate(&out, &out + 1);
    return out;
}

// Steps the rooms without their timers: expiries stay as they are and these ticks are not sampled.
void RoomService::TickAll() {
    for (auto& [id, room] : rooms) {
        if (!room.World->IsEmpty()) {
            room.World->Tick(clock());
        }
    }
}

}  // namespace sw
