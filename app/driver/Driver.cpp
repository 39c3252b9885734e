#include "app/driver/Driver.h"

#include "app/driver/WorldQuery.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/input/Gamepad.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/Bar.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiTree.h"
#include "screens/MsgBoxManager.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <set>
#include <string>

namespace sw {

namespace {

using Json = nlohmann::json;

// Upper bounds for one request, so a typo cannot freeze an automation run for hours.
constexpr std::int64_t MaxStepFrames = 1'000'000;
constexpr double MaxWaitSeconds = 3600.0;

const Json& Require(const Json& request, const char* key) {
    auto it = request.find(key);
    if (it == request.end()) throw DriverError(std::string("missing \"") + key + "\"");
    return *it;
}

std::string RequireString(const Json& request, const char* key) {
    const Json& value = Require(request, key);
    if (!value.is_string()) throw DriverError(std::string("\"") + key + "\" must be a string");
    return value.get<std::string>();
}

double RequireNumber(const Json& request, const char* key) {
    const Json& value = Require(request, key);
    if (!value.is_number()) throw DriverError(std::string("\"") + key + "\" must be a number");
    double number = value.get<double>();
    if (!std::isfinite(number)) throw DriverError(std::string("\"") + key + "\" must be finite");
    return number;
}

// The "since" of `logs` and `sounds`: where the caller's last answer left off (default 0).
std::size_t SinceIndex(const Json& request) {
    auto it = request.find("since");
    if (it == request.end()) return 0;
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0)
        throw DriverError("\"since\" must be a non-negative integer");
    return it->get<std::size_t>();
}

Json RectJson(const Rect& r) { return Json{r.X, r.Y, r.W, r.H}; }

Json ScrollJson(const ScrollView& view) {
    const glm::vec2 offset = view.Offset(), max = view.MaxOffset();
    return Json{{"offset", {offset.x, offset.y}}, {"max", {max.x, max.y}}};
}

Json ElementJson(const UiElement& element) {
    Json out{{"path", element.Path},
             {"kind", element.Kind},
             {"text", element.Label},
             {"interactable", element.Interactable},
             {"visible", element.Visible},
             {"layer", element.Layer},
             {"rect", RectJson(element.ScreenRect)}};
    if (element.ClippedOut) out["clipped"] = true;
    if (element.PartlyClipped()) out["clip"] = RectJson(element.VisibleRect);
    if (element.ImagePart) out["fill"] = element.ImagePart->FillAmount;
    if (element.BarPart) out["value"] = element.BarPart->Value();
    if (element.ScrollPart) out["scroll"] = ScrollJson(*element.ScrollPart);
    if (const auto fit = element.MeasureText()) {
        out["fontPx"] = element.TextPixelSize();
        out["measured"] = Json{fit->Width, fit->Height};
        out["overflow"] = fit->Overflow;
    }
    if (element.Modal) out["modal"] = true;
    return out;
}

}  // namespace

Driver::Driver(Engine& engineRef, HeadlessRunner& runner)
    : Driver(engineRef, DriverFrames{[&runner](std::int64_t n) { runner.Step(n); },
                                     [&runner](const std::function<bool()>& condition, double timeout) {
                                         return runner.StepUntil(condition, timeout);
                                     }}) {}

Driver::Driver(Engine& engineRef, DriverFrames framesRef) : engine(engineRef), frames(std::move(framesRef)) {
    // The operations, by name. Each answers one request; "id" and "ok" are added by Handle.
    operations = {
        {"step", [this](const Json& r) { return Step(r); }},
        {"wait", [this](const Json& r) { return Wait(r); }},
        {"scene", [this](const Json& r) { return SceneState(r); }},
        {"ui", [this](const Json& r) { return Ui(r); }},
        {"click", [this](const Json& r) { return Click(r); }},
        {"input", [this](const Json& r) { return Input(r); }},
        {"pointer", [this](const Json& r) { return Pointer(r); }},
        {"scroll", [this](const Json& r) { return Scroll(r); }},
        {"key", [this](const Json& r) { return Key(r); }},
        {"pad", [this](const Json& r) { return Pad(r); }},
        {"logs", [this](const Json& r) { return Logs(r); }},
        {"sounds", [this](const Json& r) { return Sounds(r); }},
        {"quit", [this](const Json& r) { return Quit(r); }},
        {"resize", [this](const Json& r) { return Resize(r); }},
        // Before a room exists there is no player state and no world: empty structures.
        {"player", [](const Json&) { return Json{{"player", nullptr}}; }},
        {"world", [](const Json&) { return WorldJson(nullptr); }},
        // Only a window has rendered frames; the app replaces this when it opens one.
        {"screenshot",
         [](const Json&) -> Json {
             throw DriverError("screenshot needs the window: run the driver without --headless, with a display");
         }},
    };

    // The conditions of `wait`, by key. "log" is handled in MakeCondition (it needs the start).
    conditions = {
        {"scene",
         [this](const Json& value) {
             if (!value.is_string()) throw DriverError("\"scene\" must be a string");
             auto active = engine.GetScenes().GetActiveScene();
             return active.Name == value.get<std::string>() && !engine.GetScenes().IsSwitchPending();
         }},
        {"text",
         [this](const Json& value) {
             if (!value.is_string()) throw DriverError("\"text\" must be a string");
             return UiTree::AnyTextContains(engine.GetWorld(), value.get<std::string>());
         }},
        {"box",
         [this](const Json& value) {
             if (!value.is_string()) throw DriverError("\"box\" must be a string");
             // Looked up, never made: asking must not create the manager.
             auto* boxes = engine.GetWorld().FindObjectOfType<MsgBoxManager>(true);
             return boxes && boxes->IsShowingBoxWith(value.get<std::string>());
         }},
        {"entity", [](const Json& value) {
             if (!value.is_number_integer()) throw DriverError("\"entity\" must be an integer");
             return false;  // no room: no entity is registered
         }},
    };
}

glm::ivec2 Driver::RequestedSize(const Json& request) {
    const double width = RequireNumber(request, "width");
    const double height = RequireNumber(request, "height");
    if (width < MinScreenSide || height < MinScreenSide || width > MaxScreenSide || height > MaxScreenSide)
        throw DriverError("\"width\" and \"height\" must be " + std::to_string(MinScreenSide) + " to " +
                          std::to_string(MaxScreenSide));
    return {static_cast<int>(width), static_cast<int>(height)};
}

Json Driver::ScreenJson() const {
    const glm::vec2 size = Screen::Size(engine);
    const glm::vec2 units = Screen::Units(engine);
    return Json{{"width", size.x}, {"height", size.y}, {"scale", Screen::UiScale(engine)},
                {"units", {units.x, units.y}}};
}

Json Driver::Resize(const Json& request) {
    const glm::ivec2 size = RequestedSize(request);
    Screen::SetSize(engine, glm::vec2(size));
    return ScreenJson();
}

void Driver::SetQuery(const std::string& op, std::function<Json()> query) {
    operations[op] = [query = std::move(query)](const Json&) { return query(); };
}

void Driver::SetOperation(const std::string& op, Operation operation) { operations[op] = std::move(operation); }

void Driver::SetCondition(const std::string& kind, Condition condition) { conditions[kind] = std::move(condition); }

int Driver::Run(std::istream& in, std::ostream& out) {
    // Requests run between frames: what they press and read is this engine's.
    Engine::Scope scope(engine);
    std::string line;
    while (!quit && !engine.IsQuitRequested() && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        out << Handle(line).dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        out.flush();
    }
    return 0;
}

Json Driver::Handle(const std::string& line) {
    Json request = Json::parse(line, nullptr, false);
    if (request.is_discarded()) return {{"id", nullptr}, {"ok", false}, {"error", "the line is not JSON"}};
    if (!request.is_object()) return {{"id", nullptr}, {"ok", false}, {"error", "a request is a JSON object"}};
    Json id = request.contains("id") ? request["id"] : Json(nullptr);
    auto fail = [&](const std::string& reason) { return Json{{"id", id}, {"ok", false}, {"error", reason}}; };

    auto op = request.find("op");
    if (op == request.end() || !op->is_string()) return fail("missing \"op\"");
    auto it = operations.find(op->get<std::string>());
    if (it == operations.end()) return fail("unknown op \"" + op->get<std::string>() + "\"");
    try {
        Json answer = it->second(request);
        answer["id"] = id;
        answer["ok"] = true;
        return answer;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

Json Driver::FrameInfo() const {
    return {{"frame", engine.GetTime().FrameCount()},
            {"time", engine.GetTime().TimeSinceStart()},
            {"scene", engine.GetScenes().GetActiveScene().Name}};
}

Json Driver::Step(const Json& request) {
    std::int64_t count = 1;
    if (request.contains("frames")) {
        const Json& value = request["frames"];
        if (!value.is_number_integer()) throw DriverError("\"frames\" must be an integer");
        count = value.get<std::int64_t>();
        if (count < 0 || count > MaxStepFrames)
            throw DriverError("\"frames\" must be between 0 and " + std::to_string(MaxStepFrames));
    }
    frames.Step(count);
    return FrameInfo();
}

Driver::Condition Driver::MakeCondition(const Json& until, std::size_t logStart) {
    if (!until.is_object() || until.size() != 1)
        throw DriverError("\"until\" must be an object with one key (scene, text, log, entity or box)");
    const std::string kind = until.begin().key();
    const Json value = until.begin().value();
    if (kind == "log") {
        if (!value.is_string()) throw DriverError("\"log\" must be a string");
        // Each frame looks only at the lines written since the last look, copying none.
        return [this, cursor = logStart, fragment = value.get<std::string>()](const Json&) mutable {
            return logCapture.Find(fragment, cursor);
        };
    }
    auto it = conditions.find(kind);
    if (it == conditions.end()) throw DriverError("unknown condition \"" + kind + "\"");
    it->second(value);  // checks the argument's type before any frame runs
    return it->second;
}

Json Driver::Wait(const Json& request) {
    const Json& until = Require(request, "until");
    double timeout = request.contains("timeout_s") ? RequireNumber(request, "timeout_s") : 10.0;
    if (timeout < 0 || timeout > MaxWaitSeconds)
        throw DriverError("\"timeout_s\" must be between 0 and " + std::to_string(static_cast<int>(MaxWaitSeconds)));
    Condition condition = MakeCondition(until, logCapture.Count());
    const Json value = until.begin().value();
    bool held = frames.StepUntil([&] { return condition(value); }, timeout);
    Json answer = FrameInfo();
    answer["held"] = held;
    return answer;
}

Json Driver::SceneState(const Json&) {
    SceneManager& scenes = engine.GetScenes();
    Json answer = FrameInfo();
    answer["name"] = scenes.GetActiveScene().Name;
    answer["loading"] = scenes.LoadingCount() > 0 || scenes.IsSwitchPending();
    return answer;
}

Json Driver::Ui(const Json& request) {
    bool includeHidden = request.value("hidden", false);
    Json elements = Json::array();
    for (const auto& element : UiTree::Elements(engine.GetWorld(), includeHidden)) elements.push_back(ElementJson(element));
    return {{"elements", std::move(elements)}};
}

Json Driver::Click(const Json& request) {
    UiResult result;
    if (request.contains("path"))
        result = UiTree::ClickPath(engine.GetWorld(), RequireString(request, "path"));
    else if (request.contains("text"))
        result = UiTree::ClickText(engine.GetWorld(), RequireString(request, "text"));
    else
        throw DriverError("click needs \"path\" or \"text\"");
    if (!result.Ok) throw DriverError(result.Error);
    return Json::object();
}

Json Driver::Input(const Json& request) {
    UiResult result =
        UiTree::SetInput(engine.GetWorld(), RequireString(request, "path"), RequireString(request, "text"));
    if (!result.Ok) throw DriverError(result.Error);
    return Json::object();
}

Json Driver::Pointer(const Json& request) {
    std::string phase = RequireString(request, "phase");
    glm::vec2 point(static_cast<float>(RequireNumber(request, "x")), static_cast<float>(RequireNumber(request, "y")));
    int pointer = request.value("pointer", 0);
    World& world = engine.GetWorld();
    bool taken;
    if (phase == "down")
        taken = UiInput::PointerDown(world, point, pointer);
    else if (phase == "move" || phase == "drag")
        taken = UiInput::PointerMove(world, point, pointer);
    else if (phase == "up")
        taken = UiInput::PointerUp(world, point, pointer);
    else
        throw DriverError("\"phase\" must be down, move (or drag) or up");
    if (!taken) throw DriverError("the scene takes no pointer input (no input dispatcher)");
    GameObject* hit = UiTree::HitTest(world, point);
    return {{"hit", hit ? Json(UiTree::PathOf(*hit)) : Json(nullptr)}};
}

Json Driver::Scroll(const Json& request) {
    const std::string path = RequireString(request, "path");
    if (!request.contains("dx") && !request.contains("dy")) throw DriverError("scroll needs \"dx\" or \"dy\"");
    const float dx = request.contains("dx") ? static_cast<float>(RequireNumber(request, "dx")) : 0.0f;
    const float dy = request.contains("dy") ? static_cast<float>(RequireNumber(request, "dy")) : 0.0f;
    auto element = UiTree::Find(engine.GetWorld(), path);
    if (!element || !element->Object) throw DriverError("no UI element at " + path);
    // The element itself or the nearest scroll view above it.
    ScrollView* view = element->Object->GetComponentInParent<ScrollView>();
    if (!view || !view->IsEnabled()) throw DriverError(path + " is not in a scroll view");
    if (!view->GetGameObject().ActiveInHierarchy()) throw DriverError(path + " is hidden");
    if (!UiTree::VisibleRect(view->GetGameObject())) throw DriverError(path + " is scrolled out of view");
    const bool moved = view->Scroll({dx, dy});
    Json answer = ScrollJson(*view);
    answer["view"] = UiTree::PathOf(view->GetGameObject());
    answer["moved"] = moved;
    return answer;
}

Json Driver::Key(const Json& request) {
    std::string key = RequireString(request, "key");
    if (key.empty()) throw DriverError("\"key\" must not be empty");
    std::string phase = request.value("phase", std::string("tap"));
    Keyboard& keyboard = Keyboard::Of(engine);
    if (phase == "tap")
        keyboard.Tap(key);
    else if (phase == "down")
        keyboard.Press(key);
    else if (phase == "up")
        keyboard.Release(key);
    else
        throw DriverError("\"phase\" must be tap, down or up");
    // Typing into the focused field: Backspace and Return edit it as a keyboard would.
    // Navigation keys scroll a list as they do in the window.
    if (phase != "up") {
        if (key == "Backspace") UiInput::Backspace(engine.GetWorld());
        if (key == "Return") UiInput::Submit(engine.GetWorld());
        if (!UiInput::WantsText(engine.GetWorld())) UiInput::ScrollKey(engine.GetWorld(), key);
    }
    return Json::object();
}

Json Driver::Pad(const Json& request) {
    // SDL's game-controller names, so a script reads like the pad it stands in for.
    static const std::set<std::string, std::less<>> axes = {"leftx", "lefty", "rightx", "righty", "lefttrigger",
                                                            "righttrigger"};
    static const std::set<std::string, std::less<>> buttons = {
        "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
        "dpup", "dpdown", "dpleft", "dpright"};
    Gamepad& pad = Gamepad::Of(engine);
    const bool hasAxis = request.contains("axis"), hasButton = request.contains("button");
    if (hasAxis == hasButton) throw DriverError("give either \"axis\" or \"button\"");
    if (hasAxis) {
        const std::string axis = RequireString(request, "axis");
        if (!axes.count(axis)) throw DriverError("unknown axis '" + axis + "'");
        auto value = request.find("value");
        if (value == request.end() || !value->is_number()) throw DriverError("\"value\" must be a number");
        const double v = value->get<double>();
        if (!(v >= -1.0 && v <= 1.0)) throw DriverError("\"value\" must be between -1 and 1");
        pad.SetAxis(axis, static_cast<float>(v));
        return Json::object();
    }
    const std::string button = RequireString(request, "button");
    if (!buttons.count(button)) throw DriverError("unknown button '" + button + "'");
    const std::string phase = request.value("phase", std::string("tap"));
    if (phase == "tap")
        pad.Tap(button);
    else if (phase == "down")
        pad.Press(button);
    else if (phase == "up")
        pad.Release(button);
    else
        throw DriverError("\"phase\" must be tap, down or up");
    return Json::object();
}

Json Driver::Logs(const Json& request) {
    // Lines, dropped count and `next` from one look, so a line logged meanwhile is in the next answer.
    const LogSlice slice = logCapture.Since(SinceIndex(request));
    Json lines = Json::array();
    for (const auto& line : slice.Lines)
        lines.push_back({{"level", line.Level == ELogLevel::Error ? "error" : "info"}, {"text", line.Text}});
    return {{"lines", std::move(lines)}, {"next", slice.Next}, {"dropped", slice.Dropped}};
}

Json Driver::Sounds(const Json& request) {
    const std::size_t since = SinceIndex(request);
    const SoundLog& log = AudioSystem::Of(engine).Sounds();
    Json sounds = Json::array();
    for (const auto& record : log.Since(since)) {
        Json position = record.Position ? Json{record.Position->x, record.Position->y, record.Position->z} : Json(nullptr);
        sounds.push_back({{"name", record.Name}, {"kind", record.Kind}, {"position", position}, {"time", record.Time}});
    }
    return {{"sounds", std::move(sounds)}, {"next", log.Count()}};
}

Json Driver::Quit(const Json&) {
    quit = true;
    engine.Quit();
    return FrameInfo();
}

}  // namespace sw
