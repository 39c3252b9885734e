// A built-in player for the headless client without a driver: it goes through the game's flow
// on its own (registers a name, logs in, enters a room, comes back) and prints each step, so a
// machine without a display still shows what the game does. It acts only through the UI, as a
// person would: it types into visible fields and presses visible, enabled buttons.
#pragma once

#include "platform/core/Engine.h"

#include <iosfwd>
#include <string>

namespace sw {

class Autoplay {
public:
    Autoplay(Engine& engine, std::ostream& out);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // The whole tour was made.
    bool Finished() const { return finished; }
    // Exit code for the run: 0 when the tour was made.
    int ExitCode() const { return finished ? 0 : 1; }

private:
    void Tick();
    void OnSceneEntered(const std::string& scene);
    void Act(const std::string& scene, double inScene);
    void Say(const std::string& line);

    Engine& engine;
    std::ostream& out;
    SystemId system;
    std::string scene;
    double sceneSince = 0;
    bool acted = false;
    int lobbyVisits = 0;
    std::string lastBox;
    double boxSince = 0;
    bool finished = false;
};

}  // namespace sw
