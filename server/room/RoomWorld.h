// The rules of one room's world: where every player is, who sees whom (area of interest on a
// uniform grid), movement reports and their relays, gathering at nature resources, eating,
// hunger, thirst, health, levels and death. Pure logic: time comes in as seconds with every
// call, messages leave through the send function, records are saved through the save function.
// The room's owner calls Tick at a fixed rate (20 Hz) on the network thread.
#pragma once

#include "server/PlayerRecord.h"
#include "server/room/AoiGrid.h"
#include "server/room/PlayerBag.h"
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
#include <unordered_set>
#include <vector>

namespace sw {

class ServerTables;

// A nature resource of the room: a static one of the island layout or a dynamic one (left by
// a creature, for instance).
struct NatureResource {
    std::int32_t ID = 0;
    pbcomm::EResType Type = pbcomm::ResNone;
    int MaxCount = 0;  // successful gatherings before it empties; 0: never empties
    float X = 0;
    float Y = 0;
    float Radius = 0;
    std::string ResName;
    bool Dynamic = false;
    std::int32_t FromEntityID = 0;
    int Gathered = 0;
    bool Empty = false;
    double EmptiedAt = 0;
};

// A player in the room. Record points at the connection's own copy of the stored record, so
// every change is seen by the rest of the server at once.
struct RoomPlayer {
    std::uint64_t Session = 0;
    std::int32_t Entity = 0;
    PlayerRecord* Record = nullptr;
    PlayerBag Bag;
    bool BagReadable = true;
    float X = 0;
    float Y = 0;
    float Speed = 0;
    pbcomm::ERoleForm Form = pbcomm::FormHuman;
    std::int32_t HandProp = 0;
    bool Active = false;  // asked for the game data: part of the area of interest
    bool Dead = false;
    double LastReportAt = 0;
    std::optional<protocol::OpMove> PendingMove;  // newest Move not yet relayed
    double LastMoveRelayAt = -1e9;
    std::unordered_set<std::int32_t> Known;  // entities this player's client has been told of
    double NextNeedsAt = 0;
    double LogWindowStart = -1e9;
    int LogLines = 0;
};

class RoomWorld {
public:
    using SendFunction = std::function<void(std::uint64_t session, protocol::EClientMsg cmd,
                                            std::span<const std::uint8_t> payload)>;
    using SaveFunction = std::function<bool(const PlayerRecord&)>;

    // How far a movement report may go beyond speed x elapsed time x 1.5, in world units.
    static constexpr float MoveSlack = 0.5f;
    // An entity leaves a player's area only beyond this multiple of AOIDistance.
    static constexpr float AoiLeaveFactor = 1.1f;
    static constexpr double AoiInterval = 0.2;
    static constexpr double SaveInterval = 30.0;
    static constexpr int LogLinesPerMinute = 8;

    // `tables` and `world` must outlive the room.
    RoomWorld(std::int32_t roomId, const ServerTables& tables, const WorldTables& world, SendFunction send,
              SaveFunction save, std::uint32_t seed);

    // A player enters the room: placed at its remembered point (a re-entry while the server
    // runs) or at a random free point of the start area.
    void Join(std::uint64_t session, std::int32_t entity, PlayerRecord& record, double now);
    // Takes the player out, tells the others and saves the record.
    void Leave(std::uint64_t session, double now);

    void OnGameData(std::uint64_t session, double now);
    void OnOperate(std::uint64_t session, const protocol::OpPack& pack, double now);
    // A ReqOperate payload that is not an OpPack: refused like any bad pack (logged, bounded).
    void OnUnreadablePack(std::uint64_t session, double now);
    // Relays, area of interest, needs, resources growing back and periodic saves due by `now`.
    void Tick(double now);

    // A dynamic resource appears (told to every player in the room), for instance the meat of a
    // creature; `id` comes from Room::AllocateEntityId.
    void AddDynamicResource(std::int32_t id, pbcomm::EResType type, const std::string& resName, float x, float y,
                            float radius, int maxCount, std::int32_t fromEntity);

    bool IsEmpty() const { return players.empty(); }
    const RoomPlayer* FindPlayer(std::uint64_t session) const;
    const NatureResource* FindResource(std::int32_t id) const;

private:
    RoomPlayer* Find(std::uint64_t session);
    RoomPlayer* FindByEntity(std::int32_t entity);

    // Sending: one serialization per message, whatever the number of recipients.
    void Send(const RoomPlayer& to, protocol::EClientMsg cmd, const google::protobuf::MessageLite& message);
    void SendEvent(const std::vector<const RoomPlayer*>& to, protocol::EGameEvent type,
                   const google::protobuf::MessageLite& data);
    void SendOp(const std::vector<const RoomPlayer*>& to, protocol::EOpType type, std::int32_t role,
                const google::protobuf::MessageLite& data);
    void SendRoleData(const RoomPlayer& player);
    std::vector<const RoomPlayer*> Watchers(const RoomPlayer& player, bool includeSelf);
    std::vector<const RoomPlayer*> ActivePlayers();

    void LogRefusal(RoomPlayer& player, const std::string& what);
    void RefuseOperate(RoomPlayer& player, const std::string& why);

    void ApplyReport(RoomPlayer& player, float x, float y, double now);
    void OnMove(RoomPlayer& player, const std::string& data, double now);
    void OnStopMove(RoomPlayer& player, const std::string& data, double now);
    void OnShowHandProp(RoomPlayer& player, const std::string& data);
    void OnOperateAnime(RoomPlayer& player, const std::string& data);
    void OnAttackAnime(RoomPlayer& player, const std::string& data);
    void OnGather(RoomPlayer& player, const std::string& data, double now);
    void Eat(RoomPlayer& player, std::int32_t prop);
    void Gathered(NatureResource& resource, double now);
    void WriteBag(RoomPlayer& player);

    void RelayMoves(double now);
    void UpdateAreas();
    void UpdateArea(RoomPlayer& player);
    void UpdateNeeds(RoomPlayer& player, double now);
    void Die(RoomPlayer& player);
    void ReviveResources(double now);
    void SaveAll();

    protocol::EntityData Describe(const RoomPlayer& player) const;
    std::pair<float, float> SpawnPoint();

    std::int32_t roomId;
    const ServerTables& tables;
    const WorldTables& world;
    SendFunction send;
    SaveFunction save;
    std::mt19937 random;
    AoiGrid grid;
    std::map<std::uint64_t, RoomPlayer> players;  // by session, in a fixed order
    std::unordered_map<std::int32_t, std::uint64_t> sessionOfEntity;
    std::map<std::int32_t, NatureResource> resources;  // by id
    std::unordered_map<std::int64_t, std::pair<float, float>> remembered;  // account -> point
    double nextAreaAt = 0;
    double nextResourceCheckAt = 0;
    double nextSaveAt = 0;
    double clock = 0;  // time of the call being handled, for the log limit
    std::string scratch;
};

}  // namespace sw
