#include "app/driver/GameQueries.h"

#include "app/driver/Driver.h"
#include "config/EnumName.h"
#include "hud/NetGraph.h"
#include "net/Client.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace sw {

namespace {

using Json = nlohmann::json;

// The fields a test or bot needs. The login cookie is not part of the player state and never
// appears here.
Json PlayerJson(const Client& hub, const RoleInfoData& player) {
    Json bag = Json::array();
    for (const auto& [type, item] : player.BagDict()) bag.push_back({{"type", type}, {"count", item.count()}});
    return {{"name", player.PlayerName()},
            {"gold", player.Gold()},
            {"gem", player.Gem()},
            {"health", player.Health()},
            {"hunger", player.Hunger()},
            {"thirst", player.Thirst()},
            {"healthPercent", player.HealthPrecent()},
            {"hungerPercent", player.HungerPrecent()},
            {"thirstPercent", player.ThirstPrecent()},
            {"onlineTime", player.Infos.onlinetime()},
            {"level", player.Cfg().level()},
            {"form", EnumName(player.Form)},
            {"room", player.RoomID()},
            {"idInRoom", hub.LocalRole()},
            {"mails", player.TransactionMsgs.size()},
            {"bag", std::move(bag)}};
}

// The hub's measured round trips, and what the net graph adds (the graph keeps counting while
// hidden; outside a room only the hub's traffic).
Json NetJson(const Client& hub) {
    NetFigures f;
    if (const NetGraph* graph = hub.GetWorld().FindObjectOfType<NetGraph>(true)) {
        f = graph->Figures();
    } else {
        f.Ping = hub.GetRoundTrip();
        f.Traffic = hub.Stats().Traffic(hub.GetTime().TimeSinceStart());
        f.Sim = NetGraph::SimFigures(&hub);
    }
    Json net = f.Ping ? Json{{"rtt_ms", f.Ping->LastMs},
                             {"rtt_min_ms", f.Ping->MinMs},
                             {"rtt_avg_ms", f.Ping->AvgMs},
                             {"rtt_max_ms", f.Ping->MaxMs},
                             {"samples", f.Ping->Samples}}
                      : Json{{"rtt_ms", nullptr}, {"samples", 0}};
    net["frameTime"] = {{"last", f.FrameTime}, {"average", f.FrameTimeAverage}, {"max", f.FrameTimeMax}};
    net["in"] = {{"packets", f.Traffic.PacketsIn}, {"bytes", f.Traffic.BytesIn}};
    net["out"] = {{"packets", f.Traffic.PacketsOut}, {"bytes", f.Traffic.BytesOut}};
    net["roles"] = {{"moving", f.Roles.Moving},
                    {"extrapolating", f.Roles.Extrapolating},
                    {"gliding", f.Roles.Gliding},
                    {"idle", f.Roles.Idle}};
    if (f.Sim) {
        const NetSimSettings& sim = f.Sim->Settings;
        net["sim"] = {{"delay_ms", sim.DelayMs},    {"jitter_ms", sim.JitterMs},    {"loss", sim.Loss},
                      {"kbps", sim.Kbps},           {"seed", sim.Seed},             {"held_out", f.Sim->HeldOut},
                      {"held_in", f.Sim->HeldIn},   {"stalls_out", f.Sim->StallsOut}, {"stalls_in", f.Sim->StallsIn},
                      {"frames_out", f.Sim->FramesOut}, {"frames_in", f.Sim->FramesIn}};
    }
    return net;
}

}  // namespace

void AddGameQueries(Driver& driver, WorldQueryProvider world) {
    driver.SetQuery("player", [] {
        const Client* hub = Client::Instance();
        const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
        Json answer{{"player", player ? PlayerJson(*hub, *player) : Json(nullptr)}};
        answer["netDelay"] = hub ? Json(hub->GetNetDelay()) : Json(nullptr);
        answer["connected"] = hub && hub->IsConnectSuccess();
        answer["net"] = hub ? NetJson(*hub) : Json{{"rtt_ms", nullptr}, {"samples", 0}};
        return answer;
    });
    driver.SetQuery("world", [world] { return WorldJson(world ? world() : nullptr); });
    driver.SetCondition("entity", [world](const Json& value) {
        if (!value.is_number_integer()) throw DriverError("\"entity\" must be an integer");
        const WorldQuery* view = world ? world() : nullptr;
        if (!view) return false;
        const int id = value.get<int>();
        for (const WorldEntity& e : view->Entities())
            if (e.Id == id) return true;
        return false;
    });
}

}  // namespace sw
