// The rules of one room's world: where every player is, who sees whom (area of interest on a
// uniform grid), movement reports and their relays, gathering at nature resources, eating,
// hunger, thirst, health, levels and death; creatures, attacks, thrown props, the zombie form,
// crafting and dropping props. Pure logic: time comes in as seconds with every
// call, messages leave through the send function, records are saved through the save function.
// The room's owner calls Tick at a fixed rate (20 Hz) on the network thread.
#pragma once

#include "server/PlayerRecord.h"
#include "server/room/RoomArea.h"
#include "server/room/RoomCombat.h"
#include "server/room/RoomCrafting.h"
#include "server/room/RoomCreatures.h"
#include "server/room/RoomFlights.h"
#include "server/room/RoomOutbox.h"
#include "server/room/RoomResources.h"
#include "server/room/RoomState.h"
#include "server/room/RoomVitals.h"
#include "server/room/WorldTables.h"

#include "Protocol.pb.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace sw {

class ServerTables;

class RoomWorld {
public:
    using SendFunction = RoomOutbox::SendFunction;
    using SaveFunction = RoomState::SaveFunction;
    using IdAllocator = RoomState::IdAllocator;
    // Several frames of one command to one session, in order (the relays of a tick).
    using SendManyFunction = RoomOutbox::SendManyFunction;

    // How far a movement report may go beyond speed x elapsed time x 1.5, in world units.
    static constexpr float MoveSlack = 0.5f;
    static constexpr double SaveInterval = 30.0;
    // The longest step of creatures and flights in one tick, so a late tick cannot skip far.
    static constexpr double MaxStep = 0.25;

    // `tables` and `world` must outlive the room.
    RoomWorld(std::int32_t roomId, const ServerTables& tables, const WorldTables& world, SendFunction send,
              SaveFunction save, std::uint32_t seed);
    // Its tables by slot point into its own player list, and its default relay sender at itself.
    RoomWorld(const RoomWorld&) = delete;
    RoomWorld& operator=(const RoomWorld&) = delete;

    // A player enters the room: placed at its remembered point (a re-entry while the server
    // runs) or at a random free point of the start area.
    // A restart forgets the remembered point and form.
    void Join(std::uint64_t session, std::int32_t entity, PlayerRecord& record, double now, bool restart = false);
    // Takes the player out, tells the others and saves the record.
    void Leave(std::uint64_t session, double now);

    void OnGameData(std::uint64_t session, double now);
    void OnOperate(std::uint64_t session, const protocol::OpPack& pack, double now);
    // A ReqOperate payload that is not an OpPack: refused like any bad pack (logged, bounded).
    void OnUnreadablePack(std::uint64_t session, double now);
    // Relays, area of interest, needs, resources growing back and periodic saves due by `now`.
    void Tick(double now);

    // Crafting (MakeProp): answers PropMakeResp to the sender.
    void OnMakeProp(std::uint64_t session, const protocol::PropMake& request, double now);

    // How a tick's relays reach a session: by default one `send` per frame; a server whose
    // sends must first find the connection gives a function that finds it once (not empty).
    void SetSendMany(SendManyFunction function) { outbox.SetSendMany(std::move(function)); }

    // Entity ids of creatures, drops and flights; by default the world counts from 1000000.
    void SetIdAllocator(IdAllocator allocator) { state.SetIdAllocator(std::move(allocator)); }

    // The market changes a player's record (gold, BagData) outside the room rules: the world
    // reads the bag again from the record, and empties the hand if the prop in it is gone.
    RoomPlayer* MutablePlayer(std::uint64_t session) { return state.Find(session); }
    void ReloadBag(std::uint64_t session);

    // A dynamic resource appears (told to every player in the room), for instance the meat of a
    // creature; `id` comes from Room::AllocateEntityId.
    void AddDynamicResource(std::int32_t id, pbcomm::EResType type, const std::string& resName, float x, float y,
                            float radius, int maxCount, std::int32_t fromEntity);

    bool IsEmpty() const { return state.Players.empty(); }
    const RoomPlayer* FindPlayer(std::uint64_t session) const;
    // Whether `player`'s client has been told of the entity (and not told to forget it).
    bool Knows(const RoomPlayer& player, std::int32_t entity) const;
    const NatureResource* FindResource(std::int32_t id) const;
    const std::map<std::int32_t, Creature>& Creatures() const { return state.Creatures; }
    const Creature* FindCreature(std::int32_t id) const;
    const std::map<std::int32_t, Flight>& Flights() const { return flights.All(); }
    // Puts a creature at a point (tests and benchmarks arrange fights with it).
    void PlaceCreature(std::int32_t id, float x, float y);

private:



    void ApplyReport(RoomPlayer& player, float x, float y, double now);
    void OnMove(RoomPlayer& player, const std::string& data, double now);
    void OnStopMove(RoomPlayer& player, const std::string& data, double now);
    void OnShowHandProp(RoomPlayer& player, const std::string& data);
    void OnOperateAnime(RoomPlayer& player, const std::string& data);
    void OnAttackAnime(RoomPlayer& player, const std::string& data);


    // Combat and forms.

    void RelayMoves(double now);
    void SaveAll();

    std::pair<float, float> SpawnPoint();

    RoomState state;
    RoomOutbox outbox;
    RoomArea area;
    RoomVitals vitals;
    RoomResources resources;
    RoomCreatures creatures;
    RoomFlights flights;
    RoomCombat combat;
    RoomCrafting crafting;
    double lastTick = -1;
    double nextSaveAt = 0;
};

}  // namespace sw
