#include "app/BotLife.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

TEST(BotLife, DeathLinesGiveTheNameAndTheCause) {
    struct Case {
        const char* Line;
        const char* Name;  // null: not a death line
        const char* Cause;
    };
    const Case cases[] = {
        {"server: room 1: 岛民1234 died (thirst)", "岛民1234", "thirst"},
        {"[12:00:00.000] [info] server: room 12: 海风 died (creature)", "海风", "creature"},
        // A name may hold what the line itself holds.
        {"server: room 1: a died (x) died (player)", "a died (x)", "player"},
        {"server: room 1: 岛民1234 became a zombie", nullptr, nullptr},
        {"bot 岛民1234: died (thirst)", nullptr, nullptr},  // a client line, not the server's
        {"server: room 1: 岛民1234 died (thirst", nullptr, nullptr},
        {"server: room 1: died (thirst)", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto death = ParseDeathLine(c.Line);
        if (!c.Name) {
            EXPECT_FALSE(death) << c.Line;
            continue;
        }
        ASSERT_TRUE(death) << c.Line;
        EXPECT_EQ(death->first, c.Name) << c.Line;
        EXPECT_EQ(death->second, c.Cause) << c.Line;
    }
}

TEST(BotLife, TheRunsFiguresAreMediansAndCounts) {
    std::vector<BotLife> lives(4);
    lives[0].AliveSeconds = 1200;
    lives[0].FirstToolAt = 10;
    lives[1].AliveSeconds = 1190;
    lives[1].Deaths = 1;
    lives[1].FirstDeathAt = 300;
    lives[1].FirstToolAt = 30;
    lives[1].Bought = 2;
    lives[2].AliveSeconds = 1000;
    lives[2].Deaths = 3;
    lives[2].FirstDeathAt = 100;
    lives[2].ToolsMissing = {"石镐"};
    lives[3].AliveSeconds = 1201;
    lives[3].FirstToolAt = 20;
    const SurvivalFigures figures = Summarise(lives, 1200);
    EXPECT_EQ(figures.Bots, 4);
    EXPECT_DOUBLE_EQ(figures.MedianAlive, 1195);    // the middle two's mean
    EXPECT_DOUBLE_EQ(figures.MedianLived, 750);     // 100, 300, 1200, 1200: a bot without a death lived the whole play
    EXPECT_DOUBLE_EQ(figures.MedianDeaths, 0.5);
    ASSERT_TRUE(figures.MedianFirstTool);
    EXPECT_DOUBLE_EQ(*figures.MedianFirstTool, 20);  // over the three that crafted one
    EXPECT_EQ(figures.Survivors, 2);
    EXPECT_EQ(figures.AtMostOneDeath, 3);
    EXPECT_EQ(figures.FullToolSet, 3);
    EXPECT_EQ(figures.Buyers, 1);
    EXPECT_FALSE(Summarise({}, 1200).MedianFirstTool);
}

TEST(BotLife, ALineSaysWhatABotLived) {
    BotLife life;
    life.Index = 3;
    life.Name = "岛民1003";
    life.AliveSeconds = 1193.04;
    life.Deaths = 1;
    life.FirstDeathAt = 380.5;
    life.Causes = {"creature"};
    life.FirstToolAt = 9.94;
    life.ToolsCrafted = {"石刀", "石斧"};
    life.ToolsMissing = {"石镐"};
    EXPECT_EQ(life.Line(),
              "bot 3 岛民1003: alive 1193.0 s, died 1 (creature), first at 380.5 s, first tool 9.9 s, bought 0, "
              "crafted 石刀 石斧, never held 石镐");
    BotLife idle;
    idle.Index = 1;
    idle.Name = "b";
    EXPECT_EQ(idle.Line(), "bot 1 b: alive 0.0 s, died 0, first tool none, bought 0, crafted nothing, full tool set");
}

}  // namespace
}  // namespace sw
