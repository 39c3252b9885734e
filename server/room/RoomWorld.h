// The rules of one room's world, as the owner of their parts. Pure logic: time comes in as
// seconds with every call, messages leave through the send function, records are saved through
// the save function. The room's owner calls Tick at a fixed rate (20 Hz) on the network thread.
//
// The parts, each handed the ones above it that it needs (and the shared RoomState):
//   RoomState      tables, players and creatures, the random stream, the clock, ids, saves, the refusal log
//   RoomOutbox     sends and events, serialized once whatever the recipients; a tick's batched relays
//   RoomArea       the area of interest: grid, known sets, cached watchers, the area change's encoding
//   RoomVitals     needs, levels, eating, damage, the zombie form, death
//   RoomResources  nature resources: gathering, emptying, growing back, dynamic ones
//   RoomCreatures  spawn points and the creatures' state machine, their damage, deaths and leftovers
//   RoomFlights    thrown props on their way
//   RoomCombat     blows, weapons breaking, the zombie sprint
//   RoomCrafting   crafting, dropping, the market's bag reload
//   RoomMovement   movement reports and their relays, the hand prop, the animations relayed
//   RoomPresence   entering, the game data, leaving, the periodic saves
#pragma once

#include "server/PlayerRecord.h"
#include "server/room/Creature.h"
#include "server/room/RoomArea.h"
#include "server/room/RoomCombat.h"
#include "server/room/RoomCrafting.h"
#include "server/room/RoomCreatures.h"
#include "server/room/RoomFlights.h"
#include "server/room/RoomMovement.h"
#include "server/room/RoomOutbox.h"
#include "server/room/RoomPlayer.h"
#include "server/room/RoomPresence.h"
#include "server/room/RoomResources.h"
#include "server/room/RoomState.h"
#include "server/room/RoomVitals.h"
#include "server/room/WorldTables.h"

#include "Protocol.pb.h"

#include <cstdint>
#include <map>
#include <string>

namespace sw {

class ServerTables;

class RoomWorld {
public:
    using SendFunction = RoomOutbox::SendFunction;
    using SaveFunction = RoomState::SaveFunction;
    using IdAllocator = RoomState::IdAllocator;
    // Several frames of one command to one session, in order (the relays of a tick).
    using SendManyFunction = RoomOutbox::SendManyFunction;

    // The longest step of creatures and flights in one tick, so a late tick cannot skip far.
    static constexpr double MaxStep = 0.25;

    // `tables` and `world` must outlive the room.
    RoomWorld(std::int32_t roomId, const ServerTables& tables, const WorldTables& world, SendFunction send,
              SaveFunction save, std::uint32_t seed);
    // Its parts hold references to each other.
    RoomWorld(const RoomWorld&) = delete;
    RoomWorld& operator=(const RoomWorld&) = delete;

    // A player enters the room: placed at its remembered point (a re-entry while the server
    // runs) or at a random free point of the start area.
    // A restart forgets the remembered point and form.
    void Join(std::uint64_t session, std::int32_t entity, PlayerRecord& record, double now,
              bool restart = false);
    // Takes the player out, tells the others and saves the record.
    void Leave(std::uint64_t session, double now);

    void OnGameData(std::uint64_t session, double now);
    void OnOperate(std::uint64_t session, const protocol::OpPack& pack, double now);
    // A ReqOperate payload that is not an OpPack: refused like any bad pack (logged, bounded).
    void OnUnreadablePack(std::uint64_t session, double now);
    // Everything due by `now`, in the order RoomWorld::Tick lists.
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
    void AddDynamicResource(std::int32_t id, pbcomm::EResType type, const std::string& resName, float x,
                            float y, float radius, int maxCount, std::int32_t fromEntity);

    bool IsEmpty() const { return state.Players.empty(); }
    const RoomPlayer* FindPlayer(std::uint64_t session) const { return state.Find(session); }
    // Whether `player`'s client has been told of the entity (and not told to forget it).
    bool Knows(const RoomPlayer& player, std::int32_t entity) const { return area.Knows(player, entity); }
    const NatureResource* FindResource(std::int32_t id) const { return resources.Find(id); }
    const std::map<std::int32_t, Creature>& Creatures() const { return state.Creatures; }
    const Creature* FindCreature(std::int32_t id) const { return state.FindCreature(id); }
    const std::map<std::int32_t, Flight>& Flights() const { return flights.All(); }
    // Puts a creature at a point (tests and benchmarks arrange fights with it).
    void PlaceCreature(std::int32_t id, float x, float y) { creatures.Place(id, x, y); }

private:
    // Declared so that each part is built after those it is handed.
    RoomState state;
    RoomOutbox outbox;
    RoomArea area;
    RoomVitals vitals;
    RoomResources resources;
    RoomCreatures creatures;
    RoomFlights flights;
    RoomCombat combat;
    RoomCrafting crafting;
    RoomMovement movement;
    RoomPresence presence;
    double lastTick = -1;
};

}  // namespace sw
