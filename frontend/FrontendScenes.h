// The front-end scenes and how they are reached: start-up, loading, registration, login and
// lobby (also under the name "lobby"); the lobby leads into the island scene, which the app
// registers (app/IslandScene). Each builder creates its scene's screen layer and controller;
// RegisterAll hands them to the engine.
#pragma once

#include "net/BuildSettings.h"
#include "net/HubScreens.h"

#include <functional>
#include <string>
#include <string_view>

namespace sw {

class Engine;

class FrontendScenes {
public:
    static constexpr std::string_view InitName = "Init";
    static constexpr std::string_view LoadingName = "Loading";
    static constexpr std::string_view RegisterName = "Register";
    static constexpr std::string_view LoginName = "Login";
    static constexpr std::string_view LobbyName = "Lobby";
    static constexpr std::string_view LobbyAliasName = "lobby";
    // The scene a room is played in (registered by the app, not here).
    static constexpr std::string_view IslandName = "Island";

    // Registers every front-end scene; the start-up scene makes each hub with `settings`.
    static void RegisterAll(Engine& engine, BuildSettings settings = {});

    // What the hub of `engine` shows its connection boxes with (the message-box manager) and
    // the restart action behind their OK.
    static HubScreens HubScreensFor(Engine& engine);

    // A direct switch (at the end of the frame), without the loading scene.
    static void Switch(Engine& engine, std::string_view scene);
    // An information box of the front-end with an OK action; without a box manager only logged
    // (and the action run at once, so the start-up never waits on a box nobody sees).
    static void ShowBox(Engine& engine, const std::string& title, const std::string& text, std::function<void()> onOk);

    static void BuildInit(Engine& engine, const BuildSettings& settings);
    static void BuildLoading(Engine& engine);
    static void BuildRegister(Engine& engine);
    static void BuildLogin(Engine& engine);
};

}  // namespace sw
