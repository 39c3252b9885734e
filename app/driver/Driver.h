// The automation interface of the headless client: one JSON request per line on the input,
// one JSON answer per line on the output (logs go to stderr). Every request has "id" and "op";
// every answer echoes "id" and has "ok" (and "error" when false). Frames advance only inside
// `step` and `wait`; between requests the client stands still. docs/driver.md is the reference.
//
// The engine-level operations live here. What only the game knows (the local player, the room's
// entities) comes from queries the app adds with SetQuery, so this file needs no game logic.
#pragma once

#include "platform/core/Log.h"

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>

namespace sw {

class Engine;
class HeadlessRunner;

// How the driver advances frames: the headless runner's virtual clock, or the window's.
struct DriverFrames {
    // Runs `frames` frames (fewer when the engine quits).
    std::function<void(std::int64_t frames)> Step;
    // Runs frames until the condition holds after one (true) or the time-out in frame-clock
    // seconds passes (false); true at once when it holds already.
    std::function<bool(const std::function<bool()>& condition, double timeoutSeconds)> StepUntil;
};

class Driver {
public:
    using Json = nlohmann::json;
    // Fills an answer for a request; throws DriverError (or any exception) to refuse it.
    using Operation = std::function<Json(const Json& request)>;
    // Tells whether a `wait` condition holds now; `value` is the condition's argument.
    using Condition = std::function<bool(const Json& value)>;

    Driver(Engine& engine, HeadlessRunner& runner);
    Driver(Engine& engine, DriverFrames frames);

    // Reads requests until "quit", the engine asking to quit, or the end of the input.
    // Returns the process exit code.
    int Run(std::istream& in, std::ostream& out);

    // One request line in, one answer out. Never throws: a bad line is answered with ok false.
    Json Handle(const std::string& line);

    // Replaces (or adds) the answer of a read-only query such as "player" or "world".
    void SetQuery(const std::string& op, std::function<Json()> query);
    // Replaces (or adds) an operation that takes the request (e.g. "screenshot" with a window).
    void SetOperation(const std::string& op, Operation operation);
    // Adds a `wait` condition kind (e.g. "entity").
    void SetCondition(const std::string& kind, Condition condition);

    bool QuitRequested() const { return quit; }

    // "resize": the screen's size the UI lays out on, 200 to 8192 pixels a side.
    static constexpr int MinScreenSide = 200;
    static constexpr int MaxScreenSide = 8192;
    static glm::ivec2 RequestedSize(const Json& request);
    // The screen's size, the UI's scale and the screen in layout units.
    Json ScreenJson() const;

private:
    Json Step(const Json& request);
    Json Wait(const Json& request);
    Json SceneState(const Json& request);
    Json Ui(const Json& request);
    Json Click(const Json& request);
    Json Input(const Json& request);
    Json Pointer(const Json& request);
    Json Scroll(const Json& request);
    Json Key(const Json& request);
    Json Pad(const Json& request);
    Json Logs(const Json& request);
    Json Sounds(const Json& request);
    Json Quit(const Json& request);
    Json Resize(const Json& request);

    Json FrameInfo() const;
    Condition MakeCondition(const Json& until, std::size_t logStart);

    Engine& engine;
    DriverFrames frames;
    LogCapture logCapture;
    std::map<std::string, Operation> operations;
    std::map<std::string, Condition> conditions;
    bool quit = false;
};

// A request the driver refuses, with the reason sent back as "error".
struct DriverError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace sw
