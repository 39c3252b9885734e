// The bot brain's decisions on hand-made views, with rules shaped like the shipped tables'
// (stones by hand, the axe for wood, the knife as a weapon, food flagged as held), and the
// rules the shipped tables themselves give.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "app/BotBrain.h"
#include "config/Global.h"
#include "platform/core/Resources.h"

namespace sw {
namespace {

// Prop ids shared by the hand-made rules and the last test, which looks the same numbers up in the
// shipped tables, so changing one here breaks that test as well.
constexpr int Axe = 1, Knife = 3, Berry = 7, Bottle = 8, Wood = 9, Stone = 10, Loess = 11, Pick = 2,
              Water = 801;

// In a resource entry the first value is the tool's prop id, with 0 for bare hands. The next two
// are the hunger and thirst values a gathering needs, so stone takes 6 and 4. A recipe ends with
// the same pair: the knife takes 4 and 4.
BotRules Rules() {
    BotRules rules;
    rules.Resources["Wood"] = {Axe, 5, 3, {Wood}, 2.0};
    rules.Resources["Stone"] = {0, 6, 4, {Stone}, 2.0};
    rules.Resources["Fruit"] = {0, 2, 1, {Berry}, 1.5};
    rules.Resources["Water"] = {Bottle, 1, 0, {Water}, 1.5};
    rules.Resources["Loess"] = {Pick, 4, 4, {Loess}, 2.5};
    rules.Recipes[Axe] = {Axe, {{Stone, 3}}, 5, 5};
    rules.Recipes[Knife] = {Knife, {{Stone, 2}}, 4, 4};
    rules.Recipes[Pick] = {Pick, {{Wood, 2}, {Stone, 2}}, 6, 5};
    rules.Recipes[Bottle] = {Bottle, {{Loess, 3}}, 5, 3};
    rules.Props[Axe] = {"石斧", false, false, true, 0, 0};
    rules.Props[Knife] = {"石刀", false, true, true, 0, 0};
    rules.Props[Pick] = {"石镐", false, false, true, 0, 0};
    rules.Props[Berry] = {"浆果", true, false, true, 10, 5};
    rules.Props[Bottle] = {"空水壶", false, false, true, 0, 0};
    rules.Props[Water] = {"水壶", true, false, true, 0, 40};
    rules.Props[Wood] = {"木头", false, false, false, 0, 0};
    rules.Props[Stone] = {"石头", false, false, false, 0, 0};
    // Order matters: the first tool missing from the bag is the one worked towards. The pick is
    // left out here, so the cases about loess put it in the bag themselves.
    rules.WantedTools = {Knife, Axe, Bottle};
    return rules;
}

// A player with the tools already made, away from every resource.
BotView Base() {
    // Distances from (10, 10) decide most cases: stone 6, wood 20, water 25, fruit 30. The bag has
    // no bottle, so the water is out of the running until a case adds one.
    BotView view;
    view.Position = {10, 10};
    view.Bag = {{Knife, 1}, {Axe, 1}};
    view.Resources = {{1, "Wood", {30, 10}, true},
                      {2, "Stone", {10, 16}, true},
                      {3, "Water", {10, 35}, true},
                      {4, "Fruit", {-20, 10}, true}};
    return view;
}

// One row of the table. Setup is a plain function pointer, so its lambdas must not capture
// anything; each edits a fresh base view.
struct Case {
    const char* Name;
    void (*Setup)(BotView&);
    EBotAction Action;
    int Target;  // -1: not checked
    int Prop;    // -1: not checked
};

const Case Cases[] = {
    // Gathering.
    {"WalksToTheNearestResource", [](BotView&) {}, EBotAction::Walk, 2, -1},
    {"SkipsAResourceNotShownOrGivenUp",
     [](BotView& v) {
         // Resources is indexed by position and Avoid holds ids, so this hides the stone (index 1,
         // id 2) and gives up the wood (id 1). Water needs the bottle, which leaves the fruit, id
         // 4.
         v.Resources[1].Shown = false;
         v.Avoid = {1};
     },
     EBotAction::Walk, 4, -1},
    {"ACrowdedResourceCountsAsFarther",
     [](BotView& v) {
         // Both players stand 1 from the stone, and together they must make its 6 count for more
         // than the wood's 20.
         v.Others = {{20, {10, 17}}, {21, {11, 16}}};
     },  // two at the stone 6 away; the wood is 20 away
     EBotAction::Walk, 1, -1},
    {"StandingInAResourceOperatesItCrowdedOrNot",
     [](BotView& v) {
         v.CurRes = 2;
         // The crowd affects the choice of where to walk; once the bot stands in the resource it
         // must not drive it off again.
         v.Others = {{20, {10, 17}}};
     },
     EBotAction::Operate, 2, -1},
    {"StandingInAResourceOperatesIt", [](BotView& v) { v.CurRes = 2; }, EBotAction::Operate, 2, -1},
    {"TakesTheToolAResourceNeedsFirst",
     [](BotView& v) {
         // The axe is in the bag but not in the hand, so the bot has to hold it before operating.
         // The decision still names the resource as its target.
         v.Resources = {{1, "Wood", {10, 11}, true}};
         v.CurRes = 1;
     },
     EBotAction::Hold, 1, Axe},
    {"OperatesWithTheRightToolInHand",
     [](BotView& v) {
         v.Resources = {{1, "Wood", {10, 11}, true}};
         v.CurRes = 1;
         v.HandProp = Axe;
     },
     EBotAction::Operate, 1, -1},
    {"EmptiesAFoodHandBeforeGatheringByHand",
     [](BotView& v) {
         // Stone has tool 0, so the expected prop is 0, meaning an empty hand. As 0 is not -1, the
         // loop does check it.
         v.CurRes = 2;
         v.HandProp = Berry;
     },
     EBotAction::Hold, 2, 0},
    {"NeverWalksToWhatItLacksTheToolFor",
     [](BotView& v) {
         v.Resources = {{3, "Water", {10, 12}, true}};
     },
     EBotAction::Idle, -1, -1},
    {"SkipsWhatItHasNoStaminaFor",
     [](BotView& v) {
         // HungerValue is the amount compared with costs, while Hunger is the fraction compared
         // with one half. Keeping the fraction at 0.6 stops the search for food from deciding the
         // case.
         v.HungerValue = 5.5f;  // stone needs 6, wood 5
         v.Hunger = 0.6;
     },
     EBotAction::Walk, 1, -1},
    {"DigsTheOpenGroundWithAPickForTheLoessARecipeNeeds",
     [](BotView& v) {
         // The bottle is the first wanted tool still missing and needs 3 loess. No loess resource
         // is in the view, so the dig has target 0, and it wins over the stone 6 away.
         v.Bag = {{Knife, 1}, {Axe, 1}, {Pick, 1}};
         v.HandProp = Pick;
     },
     EBotAction::Operate, 0, -1},
    {"DoesNotDigForNothing",
     [](BotView& v) {
         // With the bottle owned, no wanted tool is missing and loess has no use, so the pick in
         // hand changes nothing.
         v.Bag = {{Knife, 1}, {Axe, 1}, {Pick, 1}, {Bottle, 1}};
         v.HandProp = Pick;
     },
     EBotAction::Walk, 2, -1},
    {"IdlesWithNothingInSight", [](BotView& v) { v.Resources.clear(); }, EBotAction::Idle, -1, -1},

    // Tools: craft what the bag allows, else gather what the recipe lacks.
    {"CraftsTheToolItLacks",
     [](BotView& v) {
         // Two stones are exactly what the knife needs, so an equal count must be enough.
         v.Bag = {{Axe, 1}, {Stone, 2}};
     },
     EBotAction::Craft, -1, Knife},
    {"GathersWhatTheRecipeLacks",
     [](BotView& v) {
         v.Bag = {{Stone, 1}};
     },
     EBotAction::Walk, 2, -1},
    {"NoCraftWithoutTheStaminaTheRecipeNeeds",
     [](BotView& v) {
         v.Bag = {{Stone, 2}};
         // Wood would need just 3, but this bag has no axe for it, so the fruit is what remains.
         v.ThirstValue = 3.5f;  // the knife needs 4; stone 4 as well, fruit 1
         v.Thirst = 0.6;
     },
     EBotAction::Walk, 4, -1},
    {"BuysAToolNothingInReachGivesWhatItNeeds",
     [](BotView& v) {
         v.Bag = {{Axe, 1}};
         v.Gold = 100;
         v.Resources[1].Shown = false;  // the stone is emptied
     },
     EBotAction::Shop, -1, Knife},
    {"NoShoppingWhenTheMarketJustHadNone",
     [](BotView& v) {
         v.Bag = {{Axe, 1}};
         v.Gold = 100;
         // Apart from this flag the view equals the previous case's, so the flag alone turns
         // shopping into gathering the wood.
         v.CanShop = false;
         v.Resources[1].Shown = false;
     },
     EBotAction::Walk, 1, -1},
    {"DoesNotCraftAToolItHas", [](BotView& v) { v.Bag[Stone] = 5; }, EBotAction::Walk, 2, -1},

    // Needs.
    {"TakesFoodInHandWhenHungry",
     [](BotView& v) {
         // Eating takes two decisions: this one puts the berry in the hand, and the next case,
         // with it already there, eats.
         v.Hunger = 0.4;
         v.Bag[Berry] = 2;
     },
     EBotAction::Hold, -1, Berry},
    {"EatsWithTheFoodInHand",
     [](BotView& v) {
         v.Hunger = 0.4;
         v.Bag[Berry] = 2;
         v.HandProp = Berry;
     },
     EBotAction::Eat, -1, Berry},
    {"GoesForFruitWhenHungryWithNothingToEat", [](BotView& v) { v.Hunger = 0.4; }, EBotAction::Walk, 4, -1},
    {"DrinksWhenThirsty",
     [](BotView& v) {
         v.Thirst = 0.3;
         v.Bag[Water] = 1;
         v.HandProp = Water;
     },
     EBotAction::Drink, -1, Water},
    {"FetchesWaterWithTheBottleWhenThirsty",
     [](BotView& v) {
         // The bottle opens up the water at 25, which then beats both the fruit at 30 and the much
         // nearer stone, as stone does nothing for thirst.
         v.Thirst = 0.3;
         v.Bag[Bottle] = 1;
     },
     EBotAction::Walk, 3, -1},
    {"WithoutABottleFruitQuenchesThirst", [](BotView& v) { v.Thirst = 0.3; }, EBotAction::Walk, 4, -1},
    {"TheLowerNeedComesFirst",
     [](BotView& v) {
         // Both fractions are below one half and 0.2 is the smaller, so the berry in hand gives
         // way to the water.
         v.Hunger = 0.4;
         v.Thirst = 0.2;
         v.Bag[Berry] = 1;
         v.Bag[Water] = 1;
         v.HandProp = Berry;
     },
     EBotAction::Hold, -1, Water},
    {"ExactlyHalfIsNoNeed",
     [](BotView& v) {
         // The comparison is strict: 0.5 itself leaves the bot gathering even with food in the
         // bag.
         v.Hunger = 0.5;
         v.Bag[Berry] = 1;
     },
     EBotAction::Walk, 2, -1},
    {"AnEmptyStackIsNotFood",
     [](BotView& v) {
         v.Hunger = 0.4;
         // The key is present with a count of 0, so food must be judged by its count and not by
         // whether the bag has an entry.
         v.Bag[Berry] = 0;
     },
     EBotAction::Walk, 4, -1},

    // Creatures.
    {"AttacksADangerousCreatureInReachWithTheWeaponInHand",
     [](BotView& v) {
         v.HandProp = Knife;
         v.Creatures = {{9, "野狼", {11.5f, 10}, false, true}};
     },
     EBotAction::Attack, 9, -1},
    {"TakesTheWeaponInHandFirst",
     [](BotView& v) {
         v.Creatures = {{9, "野狼", {11.5f, 10}, false, true}};
     },
     EBotAction::Hold, 9, Knife},
    {"ClosesInOnANearCreature",
     [](BotView& v) {
         v.HandProp = Knife;
         // At 6 away the wolf is out of reach but near enough to be approached.
         v.Creatures = {{9, "野狼", {16, 10}, false, true}};
     },
     EBotAction::Walk, 9, -1},
    {"FleesWithoutAWeapon",
     [](BotView& v) {
         // The axe stays in the bag, yet its rule does not mark it as a weapon, so it does not
         // make the bot fight.
         v.Bag.erase(Knife);
         v.Creatures = {{9, "野狼", {12, 10}, false, true}};
     },
     EBotAction::Flee, 9, -1},
    {"FleesWhenHurtEvenWithAWeapon",
     [](BotView& v) {
         v.Health = 0.3;
         v.Creatures = {{9, "野狼", {12, 10}, false, true}};
     },
     EBotAction::Flee, 9, -1},
    {"AResourceByABitingCreatureIsNotWorthTheWalkWithoutAFight",
     [](BotView& v) {
         // Without the knife the bot cannot clear the wolf away, so the stone is passed over. The
         // wood, about 25.6 from the wolf, is taken instead.
         v.Bag.erase(Knife);
         v.Creatures = {{9, "野狼", {10, 26}, false, true}};  // 10 from the stone, 16 from the bot
     },
     EBotAction::Walk, 1, -1},
    {"ANewPlayerPicksUpWhateverIsNearest",
     [](BotView& v) {
         v.Bag.clear();
         // The fruit is about 2.8 away against the stone's 6, so distance wins even though the
         // missing knife needs stone.
         v.Resources.push_back({6, "Fruit", {12, 12}, true});
     },
     EBotAction::Walk, 6, -1},
    {"OneFledFromIsFledUntilSafelyFar",
     [](BotView& v) {
         v.Bag.erase(Knife);
         // Remembering the creature gives fleeing a longer range than starting to flee: at 12
         // away, number 9 is still fled here but ignored in the next case. Without the gap a bot
         // at the edge would keep turning back.
         v.FleeingFrom = 9;
         v.Creatures = {{9, "野狼", {22, 10}, false, true}};  // 12 away
     },
     EBotAction::Flee, 9, -1},
    {"AnotherAtThatDistanceIsNot",
     [](BotView& v) {
         v.Bag.erase(Knife);
         v.FleeingFrom = 8;
         v.Creatures = {{9, "野狼", {22, 10}, false, true}};
     },
     EBotAction::Walk, 2, -1},
    {"AHarmlessCreatureIsNotFled",
     [](BotView& v) {
         v.Bag.erase(Knife);
         v.Creatures = {{9, "兔子", {12, 10}, false, false}};
     },
     EBotAction::Walk, 2, -1},
    {"HuntsACreatureInSightWithAWeapon",
     [](BotView& v) {
         v.HandProp = Knife;
         // The rabbit is about 28.3 away and still comes before the stone at 6.
         v.Creatures = {{9, "兔子", {30, 30}, false, false}};
     },
     EBotAction::Walk, 9, -1},
    {"IgnoresFarAndDeadCreatures",
     [](BotView& v) {
         // The first wolf is over 70 away; the second is 1 away but dead. Neither may draw an
         // attack or a flight.
         v.Creatures = {{9, "野狼", {60, 60}, false, true}, {8, "野狼", {11, 10}, true, true}};
     },
     EBotAction::Walk, 2, -1},
    {"ACreatureComesBeforeHunger",
     [](BotView& v) {
         v.Bag.erase(Knife);
         v.Hunger = 0.1;
         v.Bag[Berry] = 1;
         v.Creatures = {{9, "野狼", {12, 10}, false, true}};
     },
     EBotAction::Flee, 9, -1},
    {"AZombieGathersNothing", [](BotView& v) { v.Zombie = true; }, EBotAction::Idle, -1, -1},
    {"AZombieChasesThePlayerInSight",
     [](BotView& v) {
         v.Zombie = true;
         // Player 20 is about 28.3 away and player 21 is 15 away, so the nearer one is chased
         // although it is second in the list.
         v.Others = {{20, {30, 30}}, {21, {10, 25}}};
     },
     EBotAction::Walk, 21, -1},
    {"AZombieBitesWithinReach",
     [](BotView& v) {
         v.Zombie = true;
         // About 1.4 away counts as reach. The bite needs no weapon in hand first, unlike a living
         // bot's attack.
         v.Others = {{21, {11, 11}}};
     },
     EBotAction::Attack, 21, -1},
    {"LeavesWhenThePlayTimeIsOver",
     [](BotView& v) {
         v.TimeUp = true;
         // A wolf 2 away would otherwise decide the matter, so this shows that the end of play
         // time comes before danger.
         v.Creatures = {{9, "野狼", {12, 10}, false, true}};
     },
     EBotAction::Leave, -1, -1},
};

// Each row starts from a new base view, so no setup leaks into the next. The checks are EXPECTs,
// which let the remaining rows run after a failure, and every decision must also explain itself in
// Why.
TEST(BotBrain, DecidesFromWhatItSees) {
    const BotRules rules = Rules();
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        BotView view = Base();
        c.Setup(view);
        const BotDecision decision = BotBrain::Decide(rules, view);
        EXPECT_EQ(decision.Action, c.Action) << decision.Why;
        if (c.Target >= 0) {
            EXPECT_EQ(decision.Target, c.Target) << decision.Why;
        }
        if (c.Prop >= 0) {
            EXPECT_EQ(decision.Prop, c.Prop) << decision.Why;
        }
        EXPECT_FALSE(decision.Why.empty());
    }
}

// Direction is a flat vector whose y is the world's z.
TEST(BotBrain, WalksAndFleesAlongUnitDirections) {
    const BotRules rules = Rules();
    BotView view = Base();
    BotDecision walk = BotBrain::Decide(rules, view);  // to the stone at (10, 16): straight along +z
    ASSERT_EQ(walk.Action, EBotAction::Walk);
    EXPECT_NEAR(walk.Direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(walk.Direction.y, 1.0f, 1e-5f);

    view.Bag.erase(Knife);
    // The wolf is offset by (3, 4), length 5, so the unit vector away from it is (-0.6, -0.8). The
    // knife is removed above because an armed bot would fight.
    view.Creatures = {{9, "野狼", {13, 14}, false, true}};
    BotDecision flee = BotBrain::Decide(rules, view);
    ASSERT_EQ(flee.Action, EBotAction::Flee);
    EXPECT_TRUE(flee.TargetIsCreature);
    EXPECT_NEAR(flee.Direction.x, -0.6f, 1e-5f);
    EXPECT_NEAR(flee.Direction.y, -0.8f, 1e-5f);

    // A creature on the bot's own spot still gives a way out.
    view.Creatures = {{9, "野狼", view.Position, false, true}};
    // The offset is zero here and cannot be normalised, so the brain must choose a direction
    // itself. The test fixes its length and leaves the heading open.
    flee = BotBrain::Decide(rules, view);
    ASSERT_EQ(flee.Action, EBotAction::Flee);
    EXPECT_NEAR(glm::length(flee.Direction), 1.0f, 1e-5f);
}

// From the shipped tables: the tools a new player can make first come first, and a tool whose
// materials need another tool comes after the cheaper ones; the needs and yields read through.
// With the bottle filled, the bottle is held: a bot with loess enough makes no second one.
TEST(BotBrain, AFilledBottleIsTheBottle) {
    BotRules rules = Rules();
    rules.FilledForm[Bottle] = Water;
    BotView view = Base();
    view.Bag = {{Knife, 1}, {Axe, 1}, {Water, 1}, {Loess, 3}};
    EXPECT_NE(BotBrain::Decide(rules, view).Action, EBotAction::Craft) << BotBrain::Decide(rules, view).Why;
    view.Bag.erase(Water);
    const BotDecision craft = BotBrain::Decide(rules, view);
    EXPECT_EQ(craft.Action, EBotAction::Craft) << craft.Why;
    EXPECT_EQ(craft.Prop, Bottle);
}

TEST(BotBrain, RulesFromTheShippedTables) {
    Global tables;
    Resources store(Resources::DefaultRoot());
    ASSERT_TRUE(tables.InitGlobalData(store));
    const BotRules rules = BotRules::FromTables(tables);
    EXPECT_EQ(rules.WantedTools, (std::vector<int>{Knife, Axe, Pick, Bottle}));
    ASSERT_TRUE(rules.Resources.contains("Wood"));
    EXPECT_EQ(rules.Resources.at("Wood").Tool, Axe);
    EXPECT_EQ(rules.Resources.at("Water").Gives, std::vector<int>{Water});
    // The pond turns the bottle into the filled one: holding that is holding the bottle.
    EXPECT_EQ(rules.FilledForm, (std::map<int, int>{{Bottle, Water}}));
    EXPECT_TRUE(rules.Holds({{Water, 1}}, Bottle));
    EXPECT_TRUE(rules.Holds({{Bottle, 1}}, Bottle));
    EXPECT_FALSE(rules.Holds({{Water, 0}}, Bottle));
    EXPECT_FALSE(rules.Holds({{Water, 1}}, Axe));
    ASSERT_TRUE(rules.Recipes.contains(Axe));
    EXPECT_EQ(rules.Recipes.at(Axe).Needs, (std::map<int, int>{{Stone, 3}}));
    ASSERT_TRUE(rules.Props.contains(Water));
    EXPECT_TRUE(rules.Props.at(Water).Edible);
    EXPECT_FLOAT_EQ(rules.Props.at(Water).Thirst, 40.0f);
    EXPECT_TRUE(rules.Props.at(Knife).Weapon);
    EXPECT_EQ(rules.PropName(Stone), "石头");
    EXPECT_EQ(rules.PropName(4242), "prop 4242");

    // A new player on open ground, a rock in view: the first step is the knife's stone.
    BotView view;
    view.Resources = {{16, "Stone", {20, 0}, true}, {3, "Wood", {5, 0}, true}};
    const BotDecision first = BotBrain::Decide(rules, view);
    EXPECT_EQ(first.Action, EBotAction::Walk) << first.Why;
    EXPECT_EQ(first.Target, 16) << first.Why;
}

}  // namespace
}  // namespace sw
