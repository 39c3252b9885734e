#include "app/BotBrain.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace sw {
namespace {

constexpr int Apple = 11, Juice = 12, Spear = 21, Axe = 31, AxeRecipe = 301;

BotView Base() {
    BotView view;
    view.Position = {10, 10};
    view.Foods = {Apple};
    view.Drinks = {Juice};
    view.Weapons = {Spear};
    view.WantedTools = {Axe};
    view.Resources = {{1, "Wood", {30, 10}, true}, {2, "Stone", {10, 16}, true}, {3, "Water", {10, 40}, true},
                      {4, "Fruit", {-20, 10}, true}, {5, "Loess", {10, 10}, true}};
    return view;
}

struct Case {
    const char* Name;
    void (*Setup)(BotView&);
    EBotAction Action;
    int Target;  // 0: not checked
    int Prop;    // 0: not checked
};

const Case Cases[] = {
    {"WalksToTheNearestResourceNeverTheGround", [](BotView&) {}, EBotAction::Walk, 2, 0},
    {"OperatesAResourceInReach", [](BotView& v) { v.Position = {10, 15}; }, EBotAction::Operate, 2, 0},
    {"SkipsAResourceNotShown", [](BotView& v) { v.Resources[1].Shown = false; }, EBotAction::Walk, 1, 0},
    {"IdlesWithNothingInSight", [](BotView& v) { v.Resources.clear(); }, EBotAction::Idle, 0, 0},
    {"EatsFromTheBagWhenHungry",
     [](BotView& v) {
         v.Hunger = 0.4;
         v.Bag[Apple] = 2;
     },
     EBotAction::Eat, 0, Apple},
    {"GoesForFruitWhenHungryWithNothingToEat", [](BotView& v) { v.Hunger = 0.4; }, EBotAction::Walk, 4, 0},
    {"DrinksWhenThirsty",
     [](BotView& v) {
         v.Thirst = 0.3;
         v.Bag[Juice] = 1;
     },
     EBotAction::Drink, 0, Juice},
    {"GoesForWaterWhenThirstyWithNothingToDrink", [](BotView& v) { v.Thirst = 0.3; }, EBotAction::Walk, 3, 0},
    {"TheLowerNeedComesFirst",
     [](BotView& v) {
         v.Hunger = 0.2;
         v.Thirst = 0.4;
         v.Bag[Apple] = 1;
         v.Bag[Juice] = 1;
     },
     EBotAction::Eat, 0, Apple},
    {"ExactlyHalfIsNoNeed",
     [](BotView& v) {
         v.Hunger = 0.5;
         v.Bag[Apple] = 1;
     },
     EBotAction::Walk, 2, 0},
    {"AnEmptyStackIsNotFood",
     [](BotView& v) {
         v.Hunger = 0.4;
         v.Bag[Apple] = 0;
     },
     EBotAction::Walk, 4, 0},
    {"CraftsTheToolItLacks", [](BotView& v) { v.Craftable = {{AxeRecipe, Axe}}; }, EBotAction::Craft, 0, AxeRecipe},
    {"DoesNotCraftAToolItHas",
     [](BotView& v) {
         v.Craftable = {{AxeRecipe, Axe}};
         v.Bag[Axe] = 1;
     },
     EBotAction::Walk, 2, 0},
    {"AttacksACreatureInReachWithAWeapon",
     [](BotView& v) {
         v.Bag[Spear] = 1;
         v.Creatures = {{9, {12, 10}, false}};
     },
     EBotAction::Attack, 9, 0},
    {"ClosesInOnANearCreatureWithAWeapon",
     [](BotView& v) {
         v.Bag[Spear] = 1;
         v.Creatures = {{9, {16, 10}, false}};
     },
     EBotAction::Walk, 9, 0},
    {"FleesWithoutAWeapon", [](BotView& v) { v.Creatures = {{9, {12, 10}, false}}; }, EBotAction::Flee, 9, 0},
    {"FleesWhenHurtEvenWithAWeapon",
     [](BotView& v) {
         v.Bag[Spear] = 1;
         v.Health = 0.3;
         v.Creatures = {{9, {12, 10}, false}};
     },
     EBotAction::Flee, 9, 0},
    {"IgnoresFarAndDeadCreatures",
     [](BotView& v) { v.Creatures = {{9, {60, 60}, false}, {8, {11, 10}, true}}; }, EBotAction::Walk, 2, 0},
    {"ACreatureComesBeforeHunger",
     [](BotView& v) {
         v.Hunger = 0.1;
         v.Bag[Apple] = 1;
         v.Creatures = {{9, {12, 10}, false}};
     },
     EBotAction::Flee, 9, 0},
    {"LeavesWhenThePlayTimeIsOver",
     [](BotView& v) {
         v.TimeUp = true;
         v.Creatures = {{9, {12, 10}, false}};
     },
     EBotAction::Leave, 0, 0},
};

TEST(BotBrain, DecidesFromWhatItSees) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        BotView view = Base();
        c.Setup(view);
        const BotDecision decision = BotBrain::Decide(view);
        EXPECT_EQ(decision.Action, c.Action) << decision.Why;
        if (c.Target) {
            EXPECT_EQ(decision.Target, c.Target) << decision.Why;
        }
        if (c.Prop) {
            EXPECT_EQ(decision.Prop, c.Prop) << decision.Why;
        }
        EXPECT_FALSE(decision.Why.empty());
    }
}

TEST(BotBrain, WalksAndFleesAlongUnitDirections) {
    BotView view = Base();
    BotDecision walk = BotBrain::Decide(view);  // to the stone at (10, 16): straight along +z
    ASSERT_EQ(walk.Action, EBotAction::Walk);
    EXPECT_NEAR(walk.Direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(walk.Direction.y, 1.0f, 1e-5f);

    view.Creatures = {{9, {13, 14}, false}};
    BotDecision flee = BotBrain::Decide(view);
    ASSERT_EQ(flee.Action, EBotAction::Flee);
    EXPECT_NEAR(glm::length(flee.Direction), 1.0f, 1e-5f);
    EXPECT_NEAR(flee.Direction.x, -0.6f, 1e-5f);
    EXPECT_NEAR(flee.Direction.y, -0.8f, 1e-5f);

    // A creature on the bot's own spot still gives a way out.
    view.Creatures = {{9, view.Position, false}};
    flee = BotBrain::Decide(view);
    ASSERT_EQ(flee.Action, EBotAction::Flee);
    EXPECT_NEAR(glm::length(flee.Direction), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace sw
