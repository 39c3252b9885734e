// The graphics quality in the settings panel: each press steps low, medium, high in turn, is
// stored with the other settings and reaches the renderer's options at once; a missing or
// damaged stored value reads as medium.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/store/Profile.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Text.h"
#include "platform/world/GraphicsQuality.h"
#include "screens/GameSettings.h"
#include "screens/UISettingsPanel.h"
#include "tests/island/IslandFixture.h"
#include "world/GameScene.h"

namespace sw::test {
namespace {

class GraphicsSettingTest : public IslandFixture {};

TEST_F(GraphicsSettingTest, ThePanelStepsTheQualityStoresItAndTellsTheRenderer) {
    EnterIsland();
    std::vector<UISettingsPanel*> panels = GetWorld().FindObjectsOfType<UISettingsPanel>(true);
    ASSERT_FALSE(panels.empty()) << "the HUD has its settings panel";
    UISettingsPanel& panel = *panels.front();
    Engine& engine = Scene().GetEngine();
    EXPECT_EQ(GameSettings::Load().Graphics, EGraphicsQuality::Medium) << "medium until chosen";
    panel.Show(GameSettings::Load());

    const struct {
        EGraphicsQuality Quality;
        const char* Label;
    } steps[] = {{EGraphicsQuality::High, "画面: 高"}, {EGraphicsQuality::Low, "画面: 低"}, {EGraphicsQuality::Medium, "画面: 中"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Label);
        panel.NextGraphics();
        EXPECT_EQ(panel.Current().Graphics, step.Quality);
        EXPECT_EQ(engine.Services().Get<GraphicsOptions>().Quality, step.Quality) << "applied at once";
        EXPECT_EQ(Profile::Settings()->GetInt(GameSettings::GraphicsKey), static_cast<int>(step.Quality));
        EXPECT_EQ(GameSettings::Load().Graphics, step.Quality);
        ASSERT_TRUE(panel.graphicsTxt.Get());
        EXPECT_EQ(panel.graphicsTxt.Get()->Value, step.Label);
    }
    ASSERT_TRUE(Profile::Settings()->SetInt(GameSettings::GraphicsKey, 7));
    EXPECT_EQ(GameSettings::Load().Graphics, EGraphicsQuality::Medium) << "a damaged value reads as the default";
}

TEST(GraphicsOptionsNames, RoundTripAndRefuseOthers) {
    for (const EGraphicsQuality q : {EGraphicsQuality::Low, EGraphicsQuality::Medium, EGraphicsQuality::High})
        EXPECT_EQ(GraphicsOptions::Parse(GraphicsOptions::Name(q)), q);
    for (const char* bad : {"", "Low", "ultra", "medium "}) EXPECT_FALSE(GraphicsOptions::Parse(bad)) << bad;
}

}  // namespace
}  // namespace sw::test
