// The island HUD: the joystick's knob and callbacks, the cooldown overlays, the timed texts,
// the exit box, keys and pad against the joystick, the left-hand layout and stored settings.
#include "audio/SoundManager.h"
#include "hud/CDComponent.h"
#include "hud/DirectionButton.h"
#include "hud/GameMainUI.h"
#include "hud/NetGraph.h"
#include "hud/UIBagPanel.h"
#include "hud/UIMall.h"
#include "net/Client.h"
#include "net/NetStats.h"
#include "platform/input/Gamepad.h"
#include "platform/input/Keyboard.h"
#include "platform/store/Profile.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTree.h"
#include "player/RoleInfoData.h"
#include "screens/UISettingsPanel.h"
#include "tests/island/IslandFixture.h"
#include "world/GameScene.h"
#include "world/Role.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>

namespace sw::test {
namespace {

constexpr const char* Hud = "Island/Canvas/GameMainUI";

class HudTest : public IslandFixture {
protected:
    GameMainUI& Ui() { return *MainUI(); }
    DirectionButton& Stick() { return *Ui().drtButton.Get(); }
    // Screen points are y-down for pointers; the joystick works in y-up layout space.
    glm::vec2 Down(glm::vec2 yUp) const { return {yUp.x, Screen::Height() - yUp.y}; }
    glm::vec2 Knob() { return Stick().followerTran.Get()->ScreenPosition(); }

    // Records every move callback (one per physics step) and every stop.
    void Record() {
        Ui().RegisterMoveCallBack([this](glm::vec2 d) { moves.push_back(d); }, [this] { ++stops; });
    }
    std::vector<glm::vec2> moves;
    int stops = 0;
};

bool Near(glm::vec2 a, glm::vec2 b, float eps = 1e-3f) { return glm::length(a - b) <= eps; }

TEST_F(HudTest, KnobFollowsTheFingerAndStaysOnTheRimWhileDragging) {
    EnterIsland();
    Record();
    const glm::vec2 o = Stick().originCenternPoint;
    const float r = Stick().moveMaxRadius;
    World& world = GetWorld();

    // A down far outside the radius: knob under the finger, not clamped.
    ASSERT_TRUE(UiInput::PointerDown(world, Down(o + glm::vec2{r * 0.9f, 0}), 0));
    UiInput::PointerMove(world, Down(o + glm::vec2{3 * r, 0}), 0);
    EXPECT_TRUE(Near(Knob(), o + glm::vec2{r, 0})) << "the first drag pulls the knob onto the rim";
    EXPECT_TRUE(Near(Stick().currentDirection, {1, 0}));

    struct Case {
        glm::vec2 At;
        glm::vec2 Knob;
    };
    const Case cases[] = {
        {o + glm::vec2{0, r}, o + glm::vec2{0, r}},                  // exactly on the rim: under the finger
        {o + glm::vec2{0.6f * r, 0.8f * r}, o + glm::vec2{0.6f * r, 0.8f * r}},  // on the rim, diagonal
        {o + glm::vec2{-2 * r, 0}, o + glm::vec2{-r, 0}},            // beyond: on the rim
        {o + glm::vec2{10, -10}, o + glm::vec2{10, -10}},            // inside: under the finger
    };
    for (const Case& c : cases) {
        UiInput::PointerMove(world, Down(c.At), 0);
        EXPECT_TRUE(Near(Knob(), c.Knob, 0.01f)) << c.At.x << "," << c.At.y;
        EXPECT_NEAR(glm::length(Stick().currentDirection), 1.0f, 1e-5f) << "a direction, never a magnitude";
    }

    Step(3);
    const std::size_t held = moves.size();
    EXPECT_GE(held, 2u) << "one call per physics step of 0.02 s";
    UiInput::PointerUp(world, Down(o + glm::vec2{10, -10}), 0);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(Near(Knob(), o)) << "the knob goes back to the centre";
    Step(3);
    EXPECT_EQ(stops, 1) << "one stop per release";
    ASSERT_GT(moves.size(), held);
    for (std::size_t i = held; i < moves.size(); ++i) EXPECT_EQ(moves[i], glm::vec2(0, 0)) << "step " << i;
}

TEST_F(HudTest, CooldownOverlayDisablesItsButtonForTheCooldown) {
    EnterIsland();
    CDComponent& cd = *Ui().atkCDComp.Get();
    Button& attack = *Ui().atkBtn.Get();

    // 0.1 s gives speed 1: the first tick empties the overlay and frees the button.
    cd.StartCounter(0.1f);
    EXPECT_FLOAT_EQ(cd.speed, 1.0f);
    EXPECT_FALSE(attack.Interactable);
    Step(1);
    EXPECT_FALSE(cd.IsCounting());
    EXPECT_TRUE(attack.Interactable);
    EXPECT_FALSE(cd.GetGameObject().ActiveSelf());

    // A cooldown that is no positive number (a broken table) drains in one tick instead of
    // disabling the button for ever.
    for (float broken : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        cd.StartCounter(broken);
        Step(1);
        EXPECT_TRUE(attack.Interactable) << broken;
        EXPECT_FALSE(cd.IsCounting()) << broken;
    }

    // A press through the HUD uses the player's attack cooldown.
    int attacks = 0;
    Ui().RegisterAttack([&] { ++attacks; });
    const float cdTime = Client::Instance()->PlayerData()->AttackCD();
    ASSERT_TRUE(Click(std::string(Hud) + "/Controls/AttackBtn"));
    EXPECT_EQ(attacks, 1);
    EXPECT_FALSE(Click(std::string(Hud) + "/Controls/AttackBtn")) << "disabled while it drains";
    const double started = GetEngine().GetTime().TimeSinceStart();
    ASSERT_TRUE(StepUntil([&] { return attack.Interactable; }, 2000));
    const double took = GetEngine().GetTime().TimeSinceStart() - started;
    EXPECT_NEAR(took, cdTime, 0.15) << "about the configured time, in steps of 0.1 s";
    EXPECT_TRUE(Click(std::string(Hud) + "/Controls/AttackBtn"));
    EXPECT_EQ(attacks, 2);
}

TEST_F(HudTest, FrameRateAndPingTextsFollowTheirPeriods) {
    EnterIsland();
    const std::string fps = std::string(Hud) + "/Fps";
    const std::string ping = std::string(Hud) + "/PingTime";
    EXPECT_EQ(TextAt(fps), "FPS:60") << "1 / (1/60 s) in the general format";
    EXPECT_EQ(TextAt(ping), std::to_string(Client::Instance()->GetNetDelay()) + "ms");

    // Texts are changed by hand; each comes back only on its own period.
    Ui().fpsTxt.Get()->Value = "x";
    Ui().pingTimeText.Get()->Value = "y";
    StepUntil([&] { return TextAt(fps) != "x"; }, 40);
    EXPECT_EQ(TextAt(fps), "FPS:60");
    EXPECT_EQ(TextAt(ping), "y") << "the ping text waits for its 3 s";
    ASSERT_TRUE(StepUntil([&] { return TextAt(ping) != "y"; }, 200));
    EXPECT_EQ(TextAt(ping).substr(TextAt(ping).size() - 2), "ms");
}

TEST_F(HudTest, TheExitBoxsOkLeadsBackToTheLobbyThroughTheLoadingScreen) {
    EnterIsland();
    ASSERT_TRUE(Click(std::string(Hud) + "/ExitBtn"));
    Step(1);
    ASSERT_TRUE(UiTree::ClickText(GetWorld(), "确定").Ok);
    EXPECT_TRUE(Expect(protocol::ExitRoom));
    ASSERT_TRUE(StepUntilScene("Loading", 5));
    ASSERT_TRUE(StepUntilScene("Lobby", 100));
    EXPECT_TRUE(Expect(protocol::ReqRoomInfos)) << "the lobby asks for the rooms again";
}

TEST_F(HudTest, TheExitBoxClosedByATapOnTheMaskKeepsThePlayerInTheRoom) {
    EnterIsland();
    ASSERT_TRUE(Click(std::string(Hud) + "/ExitBtn"));
    Step(1);
    ASSERT_TRUE(UiTree::AnyTextContains(GetWorld(), "确认离开游戏"));
    // A tap in a corner, outside the box, lands on the mask.
    ASSERT_TRUE(UiInput::PointerDown(GetWorld(), {5, 5}, 0));
    UiInput::PointerUp(GetWorld(), {5, 5}, 0);
    Step(2);
    EXPECT_FALSE(UiTree::AnyTextContains(GetWorld(), "确认离开游戏"));
    EXPECT_FALSE(ArrivesWithin(protocol::ExitRoom, 30));
    EXPECT_EQ(SceneName(), "Island");

    // Escape opens it as well, and Escape again cancels it like the mask.
    Keyboard::Of(GetEngine()).Tap("Escape");
    Step(2);
    ASSERT_TRUE(UiTree::AnyTextContains(GetWorld(), "确认离开游戏"));
    Keyboard::Of(GetEngine()).Tap("Escape");
    Step(3);
    EXPECT_FALSE(UiTree::AnyTextContains(GetWorld(), "确认离开游戏"));
    EXPECT_EQ(SceneName(), "Island");
}

// Holds one input source for a while, lets go, and returns what the callbacks saw.
struct Trace {
    std::vector<glm::vec2> Moves;
    int Stops = 0;
};

TEST_F(HudTest, KeysAndPadSteerWithTheJoysticksCadence) {
    EnterIsland();
    const glm::vec2 o = Stick().originCenternPoint;
    struct Source {
        const char* Name;
        std::function<void()> Hold, Let;
    };
    Keyboard& keys = Keyboard::Of(GetEngine());
    Gamepad& pad = Gamepad::Of(GetEngine());
    const Source sources[] = {
        {"joystick", [&] { UiInput::PointerDown(GetWorld(), Down(o + glm::vec2{60, 60}), 0); },
         [&] { UiInput::PointerUp(GetWorld(), Down(o + glm::vec2{60, 60}), 0); }},
        {"keys W+D", [&] { keys.Press("W"), keys.Press("D"); }, [&] { keys.Release("W"), keys.Release("D"); }},
        {"arrows", [&] { keys.Press("Up"), keys.Press("Right"); }, [&] { keys.Release("Right"), keys.Release("Up"); }},
        {"pad", [&] { pad.SetAxis("leftx", 0.5f), pad.SetAxis("lefty", 0.5f); },
         [&] { pad.SetAxis("leftx", 0.1f), pad.SetAxis("lefty", 0.1f); }},  // inside the dead zone
    };
    std::vector<Trace> traces;
    for (const Source& s : sources) {
        Trace t;
        Ui().RegisterMoveCallBack([&t](glm::vec2 d) { t.Moves.push_back(d); }, [&t] { ++t.Stops; });
        Step(1);  // line the frames up: each source starts on the same frame boundary
        t.Moves.clear();
        // Whole multiples of the 0.02 s physics step (30 and 12 frames of 1/60 s), so every
        // source gets the same number of steps whatever the step clock's phase.
        s.Hold();
        Step(30);
        s.Let();
        Step(12);
        traces.push_back(t);
        EXPECT_EQ(t.Stops, 1) << s.Name;
        std::size_t moving = 0;
        for (glm::vec2 d : t.Moves)
            if (d != glm::vec2(0, 0)) {
                ++moving;
                EXPECT_TRUE(Near(d, glm::normalize(glm::vec2{1, 1}))) << s.Name;
            }
        EXPECT_GT(moving, 0u) << s.Name;
    }
    auto movingSteps = [](const Trace& t) {
        return std::count_if(t.Moves.begin(), t.Moves.end(), [](glm::vec2 d) { return d != glm::vec2(0, 0); });
    };
    EXPECT_EQ(movingSteps(traces[0]), 25) << "one call per physics step while held";
    for (std::size_t i = 1; i < traces.size(); ++i) {
        EXPECT_EQ(traces[i].Moves.size(), traces[0].Moves.size()) << sources[i].Name;
        EXPECT_EQ(movingSteps(traces[i]), movingSteps(traces[0])) << sources[i].Name;
    }
}

TEST_F(HudTest, TheLatestSourceSteersUntilItIsLetGo) {
    EnterIsland();
    Record();
    const glm::vec2 o = Stick().originCenternPoint;
    Keyboard& keys = Keyboard::Of(GetEngine());
    UiInput::PointerDown(GetWorld(), Down(o + glm::vec2{-50, 0}), 0);  // left
    Step(2);
    keys.Press("W");  // up, taken later: it steers
    Step(2);
    EXPECT_TRUE(Near(moves.back(), {0, 1}));
    // Two frames of 1/60 s hold at least one physics step of 0.02 s (one frame may hold none).
    UiInput::PointerMove(GetWorld(), Down(o + glm::vec2{0, -50}), 0);  // the finger moves meanwhile
    Step(2);
    EXPECT_TRUE(Near(moves.back(), {0, 1})) << "the finger does not fight the key";
    keys.Release("W");
    Step(2);
    EXPECT_TRUE(Near(moves.back(), {0, -1})) << "the finger, still held, takes over";
    EXPECT_EQ(stops, 0);
    UiInput::PointerUp(GetWorld(), Down(o), 0);
    EXPECT_EQ(stops, 1);
}

TEST_F(HudTest, PullingOutThePadLetsTheStickGo) {
    EnterIsland();
    Record();
    Gamepad& pad = Gamepad::Of(GetEngine());
    pad.Connected();
    pad.SetAxis("leftx", -0.9f);
    pad.Press("a");
    Step(3);
    EXPECT_TRUE(Near(moves.back(), {-1, 0}));
    pad.Disconnected();  // a stick held while the cable came out would keep the role walking
    Step(2);
    EXPECT_EQ(moves.back(), glm::vec2(0, 0));
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(pad.GetButton("a"));
    EXPECT_FLOAT_EQ(pad.GetAxis("leftx"), 0.0f);
}

TEST_F(HudTest, LeftHandLayoutMirrorsTheControls) {
    EnterIsland();
    const char* controls[] = {"Joystick", "AttackBtn", "OperateBtn", "BagBtn"};
    std::vector<Rect> right;
    for (const char* c : controls) right.push_back(UiTree::Find(GetWorld(), std::string(Hud) + "/Controls/" + c)->ScreenRect);
    GameSettings left = Ui().Settings();
    left.LeftHand = true;
    Ui().ApplySettings(left);
    Step(1);
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const Rect m = UiTree::Find(GetWorld(), std::string(Hud) + "/Controls/" + controls[i])->ScreenRect;
        EXPECT_FLOAT_EQ(m.X, Screen::Width() - right[i].X - right[i].W) << controls[i];
        EXPECT_FLOAT_EQ(m.Y, right[i].Y) << controls[i];
        EXPECT_FLOAT_EQ(m.W, right[i].W) << controls[i];
    }
    // The joystick's centre moved with it.
    const Rect stick = UiTree::Find(GetWorld(), std::string(Hud) + "/Controls/Joystick")->ScreenRect;
    EXPECT_TRUE(Near(Stick().originCenternPoint, {stick.X + stick.W / 2, Screen::Height() - stick.Y - stick.H / 2}, 0.01f));
}

TEST_F(HudTest, SettingsAreStoredAndSurviveARestart) {
    EnterIsland();
    ASSERT_TRUE(Click(std::string(Hud) + "/SettingsBtn"));
    const std::string box = std::string(Hud) + "/SettingsPanel/Box/";
    ASSERT_TRUE(Click(box + "Music/Less"));
    ASSERT_TRUE(Click(box + "Music/Less"));
    ASSERT_TRUE(Click(box + "LeftHandBtn"));
    ASSERT_TRUE(Click(box + "NetGraphBtn"));
    EXPECT_TRUE(Ui().IsLeftHanded()) << "applied at once";
    EXPECT_TRUE(Visible(std::string(Hud) + "/NetGraph"));
    EXPECT_FLOAT_EQ(SoundManager::MusicVolume(), 0.8f);

    // Another store on the same profile (the next run) reads them back.
    auto reopened = SettingsStore::Open(Profile::Settings()->Directory());
    EXPECT_EQ(reopened->GetInt(GameSettings::MusicVolumeKey), 80);
    EXPECT_EQ(reopened->GetInt(GameSettings::LeftHandKey), 1);
    EXPECT_EQ(reopened->GetInt(GameSettings::NetGraphKey), 1);
    const GameSettings loaded = GameSettings::Load();
    EXPECT_EQ(loaded, Ui().Settings());
    GameSettings::Load().ApplySound();

    // A stored value out of range reads as the default.
    ASSERT_TRUE(Profile::Settings()->SetInt(GameSettings::EffectsVolumeKey, 250));
    EXPECT_EQ(GameSettings::Load().EffectsVolume, 100);
    SoundManager::SetVolumes(1, 1);
}

TEST_F(HudTest, ASelectedPropShowsOnTheButtonsThatUseItAndGoesInHand) {
    EnterIsland();
    Image& attack = *Ui().atkBtnImage.Get();
    Image& operate = *Ui().opBtnImage.Get();
    Role& role = *Scene().LocalRole();
    struct Case {
        int Type;
        std::string Attack, Operate;
        int InHand;
    };
    const Case cases[] = {
        {4, "Props/Texture/wood_club", "", 4},                                 // weapon only
        {1, "", "Props/Texture/stone_axe", 1},                                 // tool only
        {3, "Props/Texture/stone_knife", "Props/Texture/stone_knife", 3},      // both
        {9, "", "", 0},  // neither: both buttons plain, still held (as type 0)
    };
    for (const Case& c : cases) {
        pbcomm::PropItem item;
        item.set_type(c.Type);
        item.set_count(1);
        Ui().SelectNewProp(&item);
        EXPECT_EQ(attack.Sprite, c.Attack) << c.Type;
        EXPECT_EQ(operate.Sprite, c.Operate) << c.Type;
        EXPECT_EQ(role.curHandProp.Prop, c.InHand) << c.Type;
    }
    // A type without a record: logged, nothing changes.
    Ui().SelectNewProp(nullptr);
    pbcomm::PropItem knife;
    knife.set_type(3);
    Ui().SelectNewProp(&knife);
    pbcomm::PropItem unknown;
    unknown.set_type(999);
    Ui().SelectNewProp(&unknown);
    EXPECT_TRUE(logs.Contains("找不到道具999"));
    EXPECT_EQ(attack.Sprite, "Props/Texture/stone_knife");
    EXPECT_EQ(role.curHandProp.Prop, 3);
    Ui().SelectNewProp(nullptr);
    EXPECT_EQ(attack.Sprite, "");
    EXPECT_EQ(role.curHandProp.Prop, 0);

    // Turning into a zombie deselects through the HUD: icons and hand go together.
    Ui().SelectNewProp(&knife);
    role.ChangeForm(pbcomm::FormZombie);
    EXPECT_EQ(attack.Sprite, "");
    EXPECT_EQ(operate.Sprite, "");
    EXPECT_EQ(role.curHandProp.Prop, 0);
}

TEST_F(HudTest, RoleDataRepliesRedrawTheBarsAtOnce) {
    EnterIsland();
    protocol::UpdateRoleRes update;
    update.set_curblood(25.0f);
    update.set_hunger(50.0f);
    update.set_thirst(100.0f);
    Reply(protocol::UpdateRoleData, update);
    Deliver();
    const RoleInfoData& player = *Client::Instance()->PlayerData();
    const std::string detail = std::string(Hud) + "/PlayerDetail/";
    auto value = [&](const char* bar) { return UiTree::Find(GetWorld(), detail + bar + "/Bar")->BarPart->Value(); };
    EXPECT_FLOAT_EQ(value("Health"), player.HealthPrecent());
    EXPECT_FLOAT_EQ(value("Hunger"), std::min(1.0f, player.HungerPrecent()));
    EXPECT_FLOAT_EQ(value("Thirst"), std::min(1.0f, player.ThirstPrecent()));
    EXPECT_LT(value("Health"), value("Hunger"));
}

TEST_F(HudTest, NetGraphCountsWhileHiddenAndF3ShowsIt) {
    EnterIsland();
    NetGraph& graph = *Ui().netGraph.Get();
    const std::string path = std::string(Hud) + "/NetGraph";
    EXPECT_FALSE(Visible(path));
    Step(10);
    const NetFigures hidden = graph.Figures();
    EXPECT_NEAR(hidden.FrameTime, 1.0 / 60, 1e-9) << "frames are counted while the graph is hidden";
    EXPECT_NEAR(hidden.FrameTimeMax, 1.0 / 60, 1e-9);
    EXPECT_GT(hidden.Traffic.PacketsIn + hidden.Traffic.PacketsOut, 0.0) << "the game data and the scene's requests";

    Keyboard::Of(GetEngine()).Tap("F3");
    Step(2);
    EXPECT_TRUE(Visible(path));
    EXPECT_TRUE(GameSettings::Load().NetGraph) << "stored like the setting";
    ASSERT_TRUE(StepUntil([&] { return TextAt(path + "/Figures").find("frame 16.7ms") != std::string::npos; }, 30))
        << TextAt(path + "/Figures");
    Keyboard::Of(GetEngine()).Tap("F3");
    Step(2);
    EXPECT_FALSE(Visible(path));
}

// The hub's connection through the network simulator: the graph shows what it is set to and
// what it holds beside what was measured.
class NetGraphUnderSimTest : public HudTest {
protected:
    void SetUp() override {
        NetSimSettings sim;
        sim.DelayMs = 2;
        sim.JitterMs = 1;
        sim.Kbps = 512;
        sim.Seed = 4;
        netSim = sim;
        HudTest::SetUp();
    }
};

TEST_F(NetGraphUnderSimTest, ShowsTheSimulatorBesideWhatWasMeasured) {
    EnterIsland();
    NetGraph& graph = *Ui().netGraph.Get();
    const NetFigures figures = graph.Figures();
    ASSERT_TRUE(figures.Sim) << "the hub's connection crosses the simulator";
    EXPECT_DOUBLE_EQ(figures.Sim->Settings.Kbps, 512);
    EXPECT_EQ(figures.Sim->Settings.Seed, 4u);
    EXPECT_GT(figures.Sim->FramesIn, 0u) << "the login and the game data came through it";
    EXPECT_GT(figures.Sim->FramesOut, 0u);

    const std::string path = std::string(Hud) + "/NetGraph";
    Keyboard::Of(GetEngine()).Tap("F3");
    Step(2);
    ASSERT_TRUE(StepUntil([&] { return TextAt(path + "/Figures").find("sim 2±1ms  loss 0.0%  512 kbit/s") != std::string::npos; }, 30))
        << TextAt(path + "/Figures");
    const std::string text = TextAt(path + "/Figures");
    EXPECT_NE(text.find("ping "), std::string::npos) << "beside what was measured: " << text;
    EXPECT_NE(text.find("held out "), std::string::npos) << text;
    EXPECT_NE(text.find("stalls 0/0"), std::string::npos) << text;
}

TEST_F(HudTest, NetGraphWithoutTheSimulatorShowsNone) {
    EnterIsland();
    EXPECT_FALSE(Ui().netGraph.Get()->Figures().Sim);
    Keyboard::Of(GetEngine()).Tap("F3");
    Step(2);
    ASSERT_TRUE(StepUntil([&] { return TextAt(std::string(Hud) + "/NetGraph/Figures").find("frame ") != std::string::npos; }, 30));
    EXPECT_EQ(TextAt(std::string(Hud) + "/NetGraph/Figures").find("sim "), std::string::npos);
}

TEST_F(HudTest, NetGraphCountsRemoteRolesByHowTheyMove) {
    EnterIsland();
    Spawn({Entity(20, "role", 50.0f, 50.0f), Entity(21, "role", 60.0f, 60.0f)});
    Step(1);
    auto counts = [&] { return NetGraph::CountRoles(&Scene()); };
    EXPECT_EQ(counts().Idle, 2) << "the local role is not counted";
    protocol::OpMove move;
    move.set_x(50.0f);
    move.set_y(50.0f);
    move.set_velocityx(6.0f);
    QueueOp(20, protocol::Move, move);
    Deliver();
    EXPECT_EQ(counts().Moving, 1);
    EXPECT_EQ(counts().Idle, 1);
    Step(7);  // past the usual report interval of 0.1 s, still inside the 0.13 s window
    EXPECT_EQ(counts().Extrapolating, 1);
    Step(10);
    EXPECT_EQ(counts().Idle, 2) << "stopped where it was";
    protocol::OpStopMove stop;
    stop.set_x(52.0f);
    stop.set_y(50.0f);
    QueueOp(21, protocol::StopMove, stop);
    Deliver();
    Step(1);
    EXPECT_EQ(counts().Gliding, 1);
    Step(10);
    EXPECT_EQ(counts().Idle, 2);
}

TEST_F(HudTest, BagAndMarketButtonsOpenTheirPanels) {
    EnterIsland();
    UIBagPanel* bag = UIBagPanel::Find(GetWorld());
    ASSERT_NE(bag, nullptr) << "built with the HUD";
    EXPECT_EQ(Ui().BagPanel.Get(), bag);
    EXPECT_TRUE(bag->IsUp()) << "risen as the room started";
    ASSERT_TRUE(Click(std::string(Hud) + "/Controls/BagBtn"));  // the button lowers it
    EXPECT_FALSE(bag->IsUp());
    ASSERT_TRUE(Click(std::string(Hud) + "/Controls/BagBtn"));  // and raises it
    EXPECT_TRUE(bag->IsUp());
    Keyboard::Of(GetEngine()).Tap("B");  // B lowers it again
    Step(2);
    EXPECT_FALSE(bag->IsUp());
    Keyboard::Of(GetEngine()).Tap("B");  // and raises it
    Step(2);
    EXPECT_TRUE(bag->IsUp());
    Keyboard::Of(GetEngine()).Tap("M");
    Step(2);
    ASSERT_NE(UIMall::Find(GetWorld()), nullptr);
    EXPECT_TRUE(UIMall::Find(GetWorld())->GetGameObject().ActiveInHierarchy());
}

TEST(NetStatsTest, TrafficIsCountedOverTheLastSecond) {
    NetStats stats;
    EXPECT_DOUBLE_EQ(stats.Traffic(0).PacketsIn, 0);
    stats.CountIn(5.0, 100);
    stats.CountIn(5.5, 50);
    stats.CountOut(5.9, 10);
    TrafficFigures t = stats.Traffic(5.95);
    EXPECT_DOUBLE_EQ(t.PacketsIn, 2);
    EXPECT_DOUBLE_EQ(t.BytesIn, 150);
    EXPECT_DOUBLE_EQ(t.PacketsOut, 1);
    t = stats.Traffic(6.2);  // the first one is more than a second old
    EXPECT_DOUBLE_EQ(t.PacketsIn, 1);
    EXPECT_DOUBLE_EQ(t.BytesIn, 50);
}

}  // namespace
}  // namespace sw::test
