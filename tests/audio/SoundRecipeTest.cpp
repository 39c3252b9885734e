// The clip synthesiser's recipe text and rendering (the build writes every clip with it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/soundgen/Recipe.h"
#include "tools/soundgen/Synth.h"

namespace sw::soundgen {
namespace {

// Layers that share a name are gathered into one recipe, placed where the name first appears. The
// last click line therefore joins Recipes[0] even though tune stands between the two, and five
// lines of content give two recipes.
TEST(SoundRecipe, ParsesLayersAndGroupsThemByName) {
    auto parsed = ParseRecipes(
        "# comment\n"
        "click tone wave=square f0=1900 f1=1300 dur=0.04   # trailing comment\n"
        "\n"
        "tune seq notes=60,0,67 step=0.5 gate=1\n"
        "click noise dur=0.015 hp=2000 rep=3 gap=0.1\n");
    ASSERT_TRUE(parsed.Error.empty()) << parsed.Error;
    ASSERT_EQ(parsed.Recipes.size(), 2u);
    EXPECT_EQ(parsed.Recipes[0].Name, "click");
    ASSERT_EQ(parsed.Recipes[0].Layers.size(), 2u);
    EXPECT_EQ(parsed.Recipes[0].Layers[0].Wave, EWave::Square);
    EXPECT_DOUBLE_EQ(parsed.Recipes[0].Layers[0].F1, 1300);
    EXPECT_EQ(parsed.Recipes[0].Layers[1].Rep, 3);
    // The 0 between the two notes has to stay in the list as an entry of its own; dropping it
    // would shift every later step.
    EXPECT_EQ(parsed.Recipes[1].Layers[0].Notes, (std::vector<int>{60, 0, 67}));
}

TEST(SoundRecipe, ReportsTheLineOfAFault) {
    struct Case {
        const char* Text;
        const char* Error;
    };
    // Each message is compared whole, so its wording and line number are both part of the
    // contract. The first case puts the fault on the second line to show that counting starts at
    // 1.
    const std::vector<Case> cases = {
        {"a tone\nb buzz", "line 2: unknown layer kind 'buzz'"},
        {"a", "line 1: layer kind missing after 'a'"},
        {"a tone f0=abc", "line 1: bad number 'abc' for f0"},
        {"a tone color=3", "line 1: unknown key 'color'"},
        {"a tone dur", "line 1: expected key=value, got 'dur'"},
        {"a tone dur=-1", "line 1: dur must not be negative"},
        {"a tone wave=noise", "line 1: unknown wave 'noise'"},
        {"a seq step=1", "line 1: seq without notes"},
        {"a seq notes=60,200", "line 1: bad note '200'"},
        {"a tone rep=0", "line 1: rep out of range"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRecipes(c.Text).Error, c.Error) << c.Text;
}

TEST(SoundRecipe, RendersTheRecipesLengthWithinRangeAndRepeatably) {
    auto parsed = ParseRecipes(
        "steps noise dur=0.1 amp=2 rep=3 gap=0.25\n"
        "steps tone f0=200 dur=0.05 at=0.1\n");
    ASSERT_TRUE(parsed.Error.empty());
    // At 1000 samples a second, a sample index is also a time in milliseconds, which the index
    // loop below relies on.
    auto samples = Render(parsed.Recipes[0], 1000);
    // The last repetition ends at 0.5 + 0.1 s, then a 0.02 s tail.
    EXPECT_NEAR(static_cast<double>(samples.size()) / 1000, 0.62, 0.002);
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, 0.9f + 1e-6f);  // loud recipes are scaled down, never clipped
    // The lower bound keeps a silent render from passing the peak check.
    EXPECT_GT(peak, 0.1f);
    // Rendering twice must give identical samples, so the noise layer may not depend on anything
    // left over from an earlier render.
    EXPECT_EQ(Render(parsed.Recipes[0], 1000), samples);
    // Silence between the repetitions: nothing sounds from 0.2 s to 0.25 s.
    for (int i = 201; i < 249; ++i) EXPECT_EQ(samples[i], 0.0f) << i;
}

TEST(SoundRecipe, CreatureSoundsDifferByName) {
    auto wolf = Render(DefaultCreatureRecipe("WolfHowl"), 8000);
    auto boar = Render(DefaultCreatureRecipe("BoarGrunt"), 8000);
    EXPECT_NE(wolf, boar);
    EXPECT_EQ(Render(DefaultCreatureRecipe("WolfHowl"), 8000), wolf);
    // 8000 / 5 is 1600 samples, so the howl must last longer than 0.2 s.
    EXPECT_GT(wolf.size(), 8000u / 5);
}

}  // namespace
}  // namespace sw::soundgen
