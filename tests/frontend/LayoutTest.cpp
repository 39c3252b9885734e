// Every front-end screen fits a landscape 1280x720 screen and a phone-shaped 720x1280 one:
// no visible element reaches outside the screen.
#include "frontend/FrontendScenes.h"
#include "frontend/Lobby.h"
#include "frontend/UIRelivePanel.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"
#include "tests/frontend/FrontendFixture.h"

namespace sw::test {
namespace {

// The screen size is shared by the whole process, not owned by the engine, so it is saved when the
// test object is made and put back in TearDown, which also runs after a failed assertion.
class LayoutTest : public FrontendFixture {
protected:
    void TearDown() override {
        Screen::SetSize(saved);
        FrontendFixture::TearDown();
    }
    // Lists every visible element that leaves the screen.
    std::vector<std::string> Outside(glm::vec2 screen) {
        std::vector<std::string> out;
        for (const auto& e : UiTree::Elements(GetWorld())) {
            if (!e.Visible) continue;  // scrolled out of its list
            const Rect& r = e.VisibleRect;
            // Half a pixel of rounding is allowed: on a 1280 wide screen a right edge at 1280.4
            // passes and one at 1280.6 is reported.
            if (r.X < -0.5f || r.Y < -0.5f || r.X + r.W > screen.x + 0.5f || r.Y + r.H > screen.y + 0.5f) {
                out.push_back(e.Path);
            }
        }
        return out;
    }
    glm::vec2 saved = Screen::Size();
};

TEST_F(LayoutTest, EveryScreenFitsLandscapeAndPortrait) {
    const glm::vec2 screens[] = {{1280, 720}, {720, 1280}};
    const std::string_view scenes[] = {FrontendScenes::InitName,  FrontendScenes::LoadingName,
                                       FrontendScenes::RegisterName, FrontendScenes::LoginName,
                                       FrontendScenes::LobbyName};
    for (glm::vec2 screen : screens) {
        Screen::SetSize(screen);
        for (std::string_view scene : scenes) {
            SCOPED_TRACE(std::string(scene) + " at " + std::to_string(int(screen.x)) + "x" +
                         std::to_string(int(screen.y)));
            GetEngine().GetScenes().LoadScene(scene);
            Step(2);
            if (scene == FrontendScenes::LobbyName) {
                // Fill the list and open both panels, the fullest the lobby gets.
                Lobby* lobby = GetWorld().FindObjectOfType<Lobby>();
                ASSERT_NE(lobby, nullptr);
                roommsg::LobbyInfo info;
                for (int id : {1, 2, 3, 4, 5, 6}) {
                    auto* room = info.add_rooms();
                    room->set_id(id);
                    room->set_type(pbcomm::GTMelee);
                }
                const std::string bytes = info.SerializeAsString();
                lobby->SetRoomInfoPanel(
                    Package(protocol::ReqRoomInfos, std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
                lobby->relivePanel->GetGameObject().SetActive(true);
                lobby->mailPanel->SetActive(true);
                Step();
            }
            EXPECT_GE(UiTree::Elements(GetWorld()).size(), 3u);
            EXPECT_EQ(Outside(screen), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace sw::test
