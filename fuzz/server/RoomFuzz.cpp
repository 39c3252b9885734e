// Arbitrary in-room packs and crafting requests through one room world of the built tables (its
// creatures included): four players who move, gather, eat, fight, throw, relay, craft, leave and
// come back while time passes in uneven steps. After every step the world must hold: positions on
// the island, needs within 0 and the level's (or zombie level's) maxima, bags that parse with
// positive counts, no player shown itself, creatures alive on the island within reach of their
// spawn point, and no message too big for a frame.
//
// Input: steps of [who: byte][action: byte][time step: byte, x 10 ms][size: byte][data].
#include "server/ServerFrame.h"
#include "server/ServerTables.h"
#include "server/room/RoomWorld.h"
#include "server/room/WorldTables.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr int Players = 4;

struct Fixture {
    Fixture() {
        const char* assets = std::getenv("SHOREWILD_ASSETS");
        tables = sw::ServerTables::Load(assets ? assets : "");
        world = sw::WorldTables::Load(assets ? assets : "");
    }
    sw::ServerTables tables;
    sw::WorldTables world;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& fixture = TheFixture();
    sw::RoomWorld room(
        1, fixture.tables, fixture.world,
        [](std::uint64_t, protocol::EClientMsg, std::span<const std::uint8_t> payload) {
            Check(payload.size() <= sw::ServerFrame::MaxPayload);
        },
        [](const sw::PlayerRecord&) { return true; }, 1);
    std::array<sw::PlayerRecord, Players> records;
    double now = 0;
    const auto enter = [&](int i) {
        auto& record = records[static_cast<std::size_t>(i)];
        record.Id = i + 1;
        record.Name = "p" + std::to_string(i);
        if (record.CurBlood <= 0) {
            record.CurBlood = record.Hunger = record.Thirst = 100;
        }
        pbcfg::Bag bag;
        for (const int prop : {1, 2, 3, 7, 8, 13}) {
            auto& item = (*bag.mutable_list())[prop];
            item.set_type(prop);
            item.set_count(2);
        }
        if (record.BagData.empty()) {
            record.BagData = bag.SerializeAsString();
        }
        room.Join(static_cast<std::uint64_t>(i + 1), 100 + i, record, now);
        room.OnGameData(static_cast<std::uint64_t>(i + 1), now);
    };
    for (int i = 0; i < Players; ++i) {
        enter(i);
    }

    std::size_t at = 0;
    while (at + 4 <= size) {
        const int who = data[at] % Players;
        const int action = data[at + 1] % 9;
        now += data[at + 2] * 0.01;
        const std::size_t length = std::min<std::size_t>(data[at + 3], size - at - 4);
        const std::string bytes(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;
        const auto session = static_cast<std::uint64_t>(who + 1);
        if (action < 5) {
            protocol::OpPack pack;
            if (pack.ParseFromString(bytes)) {
                room.OnOperate(session, pack, now);
            } else {
                room.OnUnreadablePack(session, now);
            }
        } else if (action == 5) {
            room.Tick(now);
        } else if (action == 6) {
            room.Leave(session, now);
            enter(who);
        } else if (action == 7) {
            room.OnGameData(session, now);
        } else {
            protocol::PropMake make;
            if (make.ParseFromString(bytes)) {
                room.OnMakeProp(session, make, now);
            }
        }

        for (int i = 0; i < Players; ++i) {
            const sw::RoomPlayer* player = room.FindPlayer(static_cast<std::uint64_t>(i + 1));
            Check(player != nullptr);
            Check(player->X >= 0 && player->X <= sw::WorldTables::IslandSize);
            Check(player->Y >= 0 && player->Y <= sw::WorldTables::IslandSize);
            Check(!room.Knows(*player, player->Entity));
            const auto& record = records[static_cast<std::size_t>(i)];
            const auto& level = fixture.tables.LevelFor(record.OnlineTime);
            Check(record.Hunger >= 0 && record.Hunger <= std::max(100.0f, level.maxhunger()));
            Check(record.Thirst >= 0 && record.Thirst <= std::max(100.0f, level.maxthirst()));
            float maxBlood = std::max(100.0f, level.maxblood());
            for (const auto& zombie : fixture.tables.Role.zombielevelcfgs()) {
                maxBlood = std::max(maxBlood, zombie.maxblood());  // a zombie's health is of its own level
            }
            Check(record.CurBlood >= 0 && record.CurBlood <= maxBlood);
            pbcfg::Bag bag;
            Check(bag.ParseFromString(record.BagData));
            for (const auto& [prop, item] : bag.list()) {
                Check(item.count() > 0 && item.type() == prop);
            }
        }
        // Creatures stay on the island, alive, within reach of their spawn point.
        const auto& points = fixture.world.Map().aipointlist();
        for (const auto& [id, creature] : room.Creatures()) {
            Check(creature.Blood > 0);
            Check(creature.X >= 0 && creature.X <= sw::WorldTables::IslandSize);
            Check(creature.Y >= 0 && creature.Y <= sw::WorldTables::IslandSize);
            const auto& point = points[static_cast<int>(creature.Point)];
            Check(std::hypot(creature.X - point.initx(), creature.Y - point.inity()) <=
                  point.activeradius() + creature.Kind->chaserange() + 0.01f);
        }
    }
    return 0;
}
