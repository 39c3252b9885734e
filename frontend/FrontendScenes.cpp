#include "frontend/FrontendScenes.h"

#include "audio/SoundManager.h"
#include "frontend/InitScene.h"
#include "frontend/Loading.h"
#include "frontend/LobbyLayout.h"
#include "frontend/Login.h"
#include "frontend/Register.h"
#include "frontend/RegisterEvent.h"
#include "frontend/Restart.h"
#include "net/Client.h"
#include "net/HubLink.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "screens/LayoutKit.h"
#include "screens/MsgBoxManager.h"

namespace sw {

namespace {

constexpr Color Backdrop{0.16f, 0.36f, 0.42f, 1};
constexpr Color PanelColor{0.95f, 0.92f, 0.82f, 1};
constexpr Color PromptColor{0.85f, 0.1f, 0.1f, 1};

// What every front-end screen starts with: its sound manager, a screen layer and a full-screen
// backdrop, which the screen's elements go on.
GameObject& ScreenBackground(World& world) {
    SoundManager::Create(world);
    GameObject& layer = LayoutKit::Layer(world, "Canvas");
    return LayoutKit::Panel(world, "Background", layer, Anchors::Span({0, 0}, {1, 1}), Backdrop).GetGameObject();
}

}  // namespace

void FrontendScenes::RegisterAll(Engine& engine, BuildSettings settings) {
    SceneManager& scenes = engine.GetScenes();
    scenes.RegisterScene(std::string(InitName),
                         [settings = std::move(settings)](Engine& e) { BuildInit(e, settings); });
    scenes.RegisterScene(std::string(LoadingName), BuildLoading);
    scenes.RegisterScene(std::string(RegisterName), BuildRegister);
    scenes.RegisterScene(std::string(LoginName), BuildLogin);
    scenes.RegisterScene(std::string(LobbyName), LobbyLayout::BuildLobby);
    scenes.RegisterAlias(std::string(LobbyAliasName), std::string(LobbyName));
}

HubScreens FrontendScenes::HubScreensFor(Engine& engine) {
    HubScreens screens;
    screens.ShowBox = [&engine](const std::string& title, const std::string& text, std::function<void()> onOk) {
        MsgBoxManager* boxes = MsgBoxManager::Instance(engine);
        if (boxes == nullptr) {
            Log::Error("MsgBox " + title + ": no message-box manager to show it");
            return;
        }
        // The hub's boxes are not closed by a click on the mask.
        boxes->ShowMsgBox(EMsgBoxType::Info, MsgParam(title, text, std::move(onOk)), false);
    };
    screens.Restart = [&engine] { Restart::ReLoadInitScene(engine); };
    return screens;
}

void FrontendScenes::Switch(Engine& engine, std::string_view scene) { engine.GetScenes().LoadScene(scene); }

void FrontendScenes::ShowBox(Engine& engine, const std::string& title, const std::string& text,
                             std::function<void()> onOk) {
    Log::Info("MsgBox " + title + ": " + text);
    MsgBoxManager* boxes = MsgBoxManager::Instance(engine);
    if (boxes == nullptr) {
        Log::Error("MsgBox " + title + ": no message-box manager to show it");
        if (onOk) onOk();
        return;
    }
    boxes->ShowMsgBox(EMsgBoxType::Info, MsgParam(title, text, std::move(onOk)), false);
}

void FrontendScenes::BuildInit(Engine& engine, const BuildSettings& settings) {
    World& world = engine.GetWorld();
    // The message-box manager and the hub are made with this scene and survive every later
    // switch; after the restart action destroyed the hub, reloading this scene makes a new one.
    MsgBoxManager::Instance(engine);
    if (Client::Instance() == nullptr) Client::Create(world, settings, HubScreensFor(engine));
    GameObject& back = ScreenBackground(world);
    Image& logo = LayoutKit::Card(LayoutKit::Panel(world, "Logo", back, Anchors::At({0.5f, 0.55f}, {480, 240}), PanelColor));
    LayoutKit::Label(world, "Title", logo.GetGameObject(), Anchors::Span({0, 0}, {1, 1}), "Shorewild", 64);

    InitScene& init = world.CreateGameObject("InitScene").AddComponent<InitScene>();
    init.logo = &logo;
}

void FrontendScenes::BuildLoading(Engine& engine) {
    World& world = engine.GetWorld();
    GameObject& back = ScreenBackground(world);
    LayoutKit::Label(world, "Title", back, Anchors::Row(0.5f, 80), "加载中", 40, Color::White());
    GameObject& barObject = LayoutKit::Rect(world, "Slider", back, Anchors::Row(0.3f, 28, 60));
    Bar& bar = barObject.AddComponent<Bar>();

    Loading& loading = world.CreateGameObject("Loading").AddComponent<Loading>();
    loading.slider = &bar;
}

void FrontendScenes::BuildRegister(Engine& engine) {
    World& world = engine.GetWorld();
    GameObject& back = ScreenBackground(world);
    // 640 wide: fits the 720-pixel width of a phone held upright.
    GameObject& panel =
        LayoutKit::Card(LayoutKit::Panel(world, "Panel", back, Anchors::At({0.5f, 0.5f}, {640, 420}), PanelColor))
            .GetGameObject();
    LayoutKit::Label(world, "Title", panel, Anchors::Row(1, 80, 20).WithPosition({0, -60}), "注册角色", 40);
    GameObject& field = LayoutKit::Panel(world, "NameInput", panel, Anchors::Row(0.62f, 72, 60), Color::White())
                            .GetGameObject();
    InputField& input = field.AddComponent<InputField>();
    input.Placeholder = "输入名字(2-8个字)";
    Text& prompt = LayoutKit::Label(world, "PromptText", panel, Anchors::Row(0.42f, 48, 40), "", 26, PromptColor);
    Button& button = LayoutKit::TextButton(world, "RegisterBtn", panel, Anchors::At({0.5f, 0.18f}, {260, 80}), "注册");
    // Enter in the name field registers, as the button would.
    input.OnSubmit.AddListener([registerBtn = Handle<Button>(button)](const std::string&) {
        if (Button* b = registerBtn.Get(); b && b->CanPress()) b->Press();
    });

    GameObject& controller = world.CreateGameObject("Register");
    Register& reg = controller.AddComponent<Register>();
    reg.promptText = &prompt;
    RegisterEvent& events = controller.AddComponent<RegisterEvent>();
    events.regBtn = &button;
    events.playerNameInput = &input;
    events.promptText = &prompt;
    events.Bind();
}

void FrontendScenes::BuildLogin(Engine& engine) {
    World& world = engine.GetWorld();
    GameObject& back = ScreenBackground(world);
    LayoutKit::Label(world, "Title", back, Anchors::Row(0.5f, 80), "正在登录", 40, Color::White());
    world.CreateGameObject("Login").AddComponent<Login>();
}

}  // namespace sw
