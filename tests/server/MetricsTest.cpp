// /metrics on the gate over real HTTP: the Prometheus text format (HELP and TYPE before each
// metric's samples, cumulative histogram buckets ending in +Inf = _count) and values that follow
// what the server did: logins, a take-over, a room entered and ticking, frames, database work.
#include "tests/server/ServerFixture.h"

#include "server/HttpGate.h"
#include "server/MetricsText.h"

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace sw::test {
namespace {

using Samples = std::map<std::string, double>;  // "name" or "name{le=\"x\"}" to its value

class MetricsTest : public ServerFixture {
protected:
    void SetUp() override {
        // The content's tables: the system market sells what the purchase below buys.
        const char* assets = std::getenv("SHOREWILD_ASSETS");
        settings.AssetsDir = assets ? assets : SHOREWILD_DEFAULT_ASSETS;
        StartServer();
    }

    std::string Page() {
        httplib::Client client("127.0.0.1", Server().HttpPort());
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        const auto reply = client.Get(HttpGate::MetricsPath);
        if (!reply || reply->status != 200) {
            ADD_FAILURE() << "no metrics page";
            return {};
        }
        EXPECT_EQ(reply->get_header_value("Content-Type"), MetricsText::ContentType);
        return reply->body;
    }

    // Reads the page, checking its format on the way.
    Samples Read() {
        const std::string page = Page();
        const std::regex help(R"(# HELP ([a-z_]+) \S.*)");
        const std::regex type(R"(# TYPE ([a-z_]+) (counter|gauge|histogram))");
        const std::regex sample(R"(([a-z_]+)(\{le="[^"]+"\})? (\S+))");
        Samples samples;
        std::string helped;
        std::string typed;
        std::string kind;
        std::istringstream lines(page);
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_match(line, match, help)) {
                helped = match[1];
            } else if (std::regex_match(line, match, type)) {
                EXPECT_EQ(match[1], helped) << "TYPE follows its HELP: " << line;
                typed = match[1];
                kind = match[2];
            } else if (std::regex_match(line, match, sample)) {
                const std::string name = match[1];
                const std::string family =
                    kind == "histogram" ? std::regex_replace(name, std::regex("_(bucket|sum|count)$"), "") : name;
                EXPECT_EQ(family, typed) << "a sample under its own TYPE: " << line;
                std::size_t used = 0;
                const std::string value = match[3];
                const double number = value == "+Inf" ? HUGE_VAL : std::stod(value, &used);
                EXPECT_TRUE(value == "+Inf" || used == value.size()) << line;
                samples[name + std::string(match[2])] = number;
            } else {
                ADD_FAILURE() << "not a metrics line: " << line;
            }
        }
        return samples;
    }

    // Reads until `ready` holds (the server's own threads move the values), for at most 10 s.
    Samples ReadUntil(const std::function<bool(const Samples&)>& ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Samples samples = Read();
        while (!ready(samples) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            samples = Read();
        }
        return samples;
    }

    static void ExpectHistogram(const Samples& samples, const std::string& name) {
        double previous = 0;
        int buckets = 0;
        for (const auto& [key, value] : samples) {
            if (key.starts_with(name + "_bucket{") && key != name + "_bucket{le=\"+Inf\"}") {
                ++buckets;
            }
        }
        EXPECT_GT(buckets, 0) << name;
        // The map orders "le" texts as strings; walk them in the order of their bounds.
        std::map<double, double> byBound;
        for (const auto& [key, value] : samples) {
            const std::string prefix = name + "_bucket{le=\"";
            if (key.starts_with(prefix) && key != name + "_bucket{le=\"+Inf\"}") {
                byBound[std::stod(key.substr(prefix.size()))] = value;
            }
        }
        for (const auto& [bound, value] : byBound) {
            EXPECT_GE(value, previous) << name << " buckets are cumulative (le=" << bound << ")";
            previous = value;
        }
        ASSERT_TRUE(samples.count(name + "_bucket{le=\"+Inf\"}")) << name;
        EXPECT_GE(samples.at(name + "_bucket{le=\"+Inf\"}"), previous);
        EXPECT_EQ(samples.at(name + "_bucket{le=\"+Inf\"}"), samples.at(name + "_count"));
        EXPECT_GE(samples.at(name + "_sum"), 0);
    }
};

TEST_F(MetricsTest, FollowWhatTheServerDoes) {
    Samples before = Read();
    EXPECT_EQ(before.at("shorewild_players_online"), 0);
    EXPECT_EQ(before.at("shorewild_rooms"), 3);
    EXPECT_EQ(before.at("shorewild_rooms_active"), 0);
    EXPECT_EQ(before.at("shorewild_frames_received_total"), 0);
    const double startWork = before.at("shorewild_db_operations_total");  // the market's listings read
    EXPECT_EQ(before.at("shorewild_room_tick_seconds_count"), 0);

    std::string cookie;
    auto first = Player("玩家甲", &cookie);
    auto second = Player("玩家乙");
    ASSERT_EQ(Enter(*second, 5, roommsg::Normal).errorcode(), roommsg::NonErr);
    const Samples playing = ReadUntil([](const Samples& s) { return s.at("shorewild_room_tick_seconds_count") > 0; });
    EXPECT_EQ(playing.at("shorewild_players_online"), 2);
    EXPECT_EQ(playing.at("shorewild_rooms_active"), 1);
    EXPECT_GT(playing.at("shorewild_room_tick_seconds_count"), 0) << "the room ticks";
    // Two peers sent a version check, a registration and a login each; one entered a room.
    EXPECT_GE(playing.at("shorewild_frames_received_total"), 7);
    EXPECT_GE(playing.at("shorewild_frames_sent_total"), 7);
    EXPECT_GE(playing.at("shorewild_db_operations_total") - startWork, 4) << "two registrations, two logins";
    EXPECT_GT(playing.at("shorewild_db_transaction_seconds_count"), 0);
    EXPECT_EQ(playing.at("shorewild_login_takeovers_total"), 0);
    EXPECT_EQ(playing.at("shorewild_frames_dropped_total"), 0);
    EXPECT_GE(playing.at("shorewild_db_queue_depth"), 0);
    ExpectHistogram(playing, "shorewild_room_tick_seconds");
    ExpectHistogram(playing, "shorewild_db_transaction_seconds");

    // A purchase is timed once it is durable and answered; a refused one is not.
    EXPECT_EQ(playing.at("shorewild_purchase_seconds_count"), 0);
    second->SendEmpty(protocol::ReqGameData);  // in play: the market answers players in the room's world
    ASSERT_TRUE(second->ReceiveCmd(protocol::ReqGameData));
    for (const std::int32_t goods : {3, 999}) {  // the system market's knife; no such goods
        protocol::ReqMallBuy buy;
        buy.set_id(goods);
        buy.set_type(protocol::System);
        second->Send(protocol::MallBuy, buy);
        const auto reply = second->ReceiveCmd(protocol::MallBuy);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->As<protocol::MallBuyResp>().err() == protocol::EErrorNone, goods == 3) << goods;
    }
    const Samples bought = ReadUntil([](const Samples& s) { return s.at("shorewild_purchase_seconds_count") > 0; });
    EXPECT_EQ(bought.at("shorewild_purchase_seconds_count"), 1);
    ExpectHistogram(bought, "shorewild_purchase_seconds");

    // The same account on a new connection takes over: still two online, one take-over.
    auto again = Connect();
    ASSERT_TRUE(Login(*again, cookie).state());
    ASSERT_TRUE(first->WaitClosed());
    const Samples takenOver =
        ReadUntil([](const Samples& s) { return s.at("shorewild_login_takeovers_total") == 1; });
    EXPECT_EQ(takenOver.at("shorewild_login_takeovers_total"), 1);
    EXPECT_EQ(takenOver.at("shorewild_players_online"), 2);

    second.reset();  // leaves the room by closing
    const Samples left = ReadUntil([](const Samples& s) {
        return s.at("shorewild_players_online") == 1 && s.at("shorewild_rooms_active") == 0;
    });
    EXPECT_EQ(left.at("shorewild_players_online"), 1);
    EXPECT_EQ(left.at("shorewild_rooms_active"), 0) << "an empty room stops ticking";
}

}  // namespace
}  // namespace sw::test
