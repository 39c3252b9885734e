#include "app/driver/GameQueries.h"

#include "app/driver/Driver.h"
#include "config/EnumName.h"
#include "net/Client.h"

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

}  // namespace

void AddGameQueries(Driver& driver, WorldQueryProvider world) {
    driver.SetQuery("player", [] {
        const Client* hub = Client::Instance();
        const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
        Json answer{{"player", player ? PlayerJson(*hub, *player) : Json(nullptr)}};
        answer["netDelay"] = hub ? Json(hub->GetNetDelay()) : Json(nullptr);
        const auto roundTrip = hub ? hub->GetRoundTrip() : std::nullopt;
        answer["net"] = roundTrip ? Json{{"rtt_ms", roundTrip->LastMs},
                                         {"rtt_min_ms", roundTrip->MinMs},
                                         {"rtt_avg_ms", roundTrip->AvgMs},
                                         {"rtt_max_ms", roundTrip->MaxMs},
                                         {"samples", roundTrip->Samples}}
                                  : Json{{"rtt_ms", nullptr}, {"samples", 0}};
        answer["connected"] = hub && hub->IsConnectSuccess();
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
