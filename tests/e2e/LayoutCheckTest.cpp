// The interface at every window size: the real client, driven through its driver, opens every
// screen (registration, lobby, mail, settings, the island's HUD, the bag, crafting, the market's
// three tabs, the sell dialog, the boxes) and lays each out at five sizes (16:9 small and large,
// 9:16 upright, 4:3, 21:9). At each it fails when two controls overlap outside a modal cover,
// when a control or a text leaves the window, or when a text does not fit its rectangle (the
// driver measures texts with the UI font's advances).
//
// With SHOREWILD_GALLERY_DIR set (scripts/gallery.sh) the client runs in a window instead and
// each screen at each size is also written there as a PNG.
#include "tests/e2e/DriverProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace sw::e2e {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

struct Size {
    int Width, Height;
};
constexpr Size Sizes[] = {{1280, 720}, {720, 1280}, {1920, 1080}, {1024, 768}, {2560, 1080}};

struct Box {
    float X, Y, W, H;
};

Box ShownRect(const Json& e) {
    const Json& r = e.contains("clip") ? e["clip"] : e["rect"];
    return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
}

bool Overlap(const Box& a, const Box& b) {
    const float w = std::min(a.X + a.W, b.X + b.W) - std::max(a.X, b.X);
    const float h = std::min(a.Y + a.H, b.Y + b.H) - std::max(a.Y, b.Y);
    return w > 1.0f && h > 1.0f;
}

bool Inside(const Box& r, const Size& screen) {
    return r.X >= -0.5f && r.Y >= -0.5f && r.X + r.W <= static_cast<float>(screen.Width) + 0.5f &&
           r.Y + r.H <= static_cast<float>(screen.Height) + 0.5f;
}

// Overlays that must keep off every control: the net graph.
bool IsOverlay(const std::string& path) {
    constexpr std::string_view tail = "/NetGraph";
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
}

bool Within(const std::string& path, const std::string& ancestor) {
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
           path[ancestor.size()] == '/';
}

// What is wrong with one `ui` answer on a screen of `screen` pixels, one line per fault.
std::vector<std::string> LayoutFaults(const Json& ui, const Size& screen) {
    std::vector<Json> shown;
    for (const Json& e : ui["elements"])
        if (e.value("visible", false) && e["kind"] != "canvas") shown.push_back(e);
    // Behind the top-most modal cover nothing can be reached, so only what is drawn after it
    // must keep apart.
    std::size_t firstReachable = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].value("modal", false)) firstReachable = i + 1;
    std::vector<std::string> faults;
    const auto name = [](const Json& e) { return e["path"].get<std::string>(); };
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Json& e = shown[i];
        const Box r = ShownRect(e);
        const bool control = e.value("interactable", false);
        const bool text = e["kind"] == "text" && !e.value("text", std::string()).empty();
        if ((control || text) && !Inside(r, screen)) faults.push_back("outside the window: " + name(e));
        if (e.value("overflow", false))
            faults.push_back("text does not fit: " + name(e) + " \"" + e.value("text", std::string()) + "\" " +
                             e["measured"].dump() + " in " + e["rect"].dump());
        if (IsOverlay(name(e)) && i >= firstReachable)
            for (std::size_t k = firstReachable; k < shown.size(); ++k)
                if (shown[k].value("interactable", false) && Overlap(r, ShownRect(shown[k])))
                    faults.push_back("overlay covers a control: " + name(e) + " over " + name(shown[k]));
        if (!control || i < firstReachable) continue;
        for (std::size_t k = std::max(i + 1, firstReachable); k < shown.size(); ++k) {
            const Json& other = shown[k];
            if (!other.value("interactable", false)) continue;
            if (Within(name(other), name(e)) || Within(name(e), name(other))) continue;
            if (Overlap(r, ShownRect(other))) faults.push_back("controls overlap: " + name(e) + " and " + name(other));
        }
    }
    return faults;
}

fs::path FreshDir(const std::string& tag) {
    std::random_device seed;
    fs::path dir = fs::temp_directory_path() / ("shorewild-layout-" + tag + "-" + std::to_string(seed()));
    fs::create_directories(dir);
    return dir;
}

class Tour {
public:
    explicit Tour(const fs::path& profile, const char* gallery)
        : gallery(gallery ? gallery : ""), process(SHOREWILD_BIN, Args(profile, this->gallery.empty())) {}

    Json Ask(Json request) {
        Json answer = process.Request(std::move(request));
        EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
        return answer;
    }
    bool WaitFor(const Json& until, double seconds = 60) {
        return Ask({{"op", "wait"}, {"until", until}, {"timeout_s", seconds}}).value("held", false);
    }
    void Click(const std::string& path) {
        Ask({{"op", "click"}, {"path", path}});
        Step(6);
    }
    void Step(int frames) { Ask({{"op", "step"}, {"frames", frames}}); }
    std::vector<Json> Elements(const std::string& kind, const std::string& fragment) {
        std::vector<Json> found;
        const Json ui = Ask({{"op", "ui"}});
        for (const auto& e : ui["elements"])
            if (e["kind"] == kind && e["path"].get<std::string>().find(fragment) != std::string::npos) found.push_back(e);
        return found;
    }

    // Lays the screen out at every size and checks it (and photographs it for the gallery).
    void Check(const std::string& screen) {
        for (const Size& size : Sizes) {
            Json resized = Ask({{"op", "resize"}, {"width", size.Width}, {"height", size.Height}});
            Step(3);
            const std::string at = screen + " at " + std::to_string(size.Width) + "x" + std::to_string(size.Height);
            for (const std::string& fault : LayoutFaults(Ask({{"op", "ui"}}), size)) ADD_FAILURE() << at << ": " << fault;
            if (!gallery.empty()) {
                const fs::path file = fs::path(gallery) / (screen + "-" + std::to_string(size.Width) + "x" +
                                                           std::to_string(size.Height) + ".png");
                Ask({{"op", "screenshot"}, {"path", file.string()}});
            }
        }
        Ask({{"op", "resize"}, {"width", 1280}, {"height", 720}});
        Step(3);
    }
    std::string Log() { return process.Stderr(); }
    int Quit() { return process.Quit(); }

private:
    static std::vector<std::string> Args(const fs::path& profile, bool headless) {
        std::vector<std::string> args{"--driver", "--profile", profile.string(), "--room-seed", "1"};
        if (headless) args.insert(args.begin(), "--headless");
        return args;
    }
    std::string gallery;
    DriverProcess process;
};

TEST(LayoutCheck, FindsOverlapsEscapesAndOverflowsInAnAnswer) {
    const Size screen{1280, 720};
    const auto element = [](const std::string& path, bool control, Json rect) {
        return Json{{"path", path}, {"kind", control ? "button" : "text"}, {"visible", true},
                    {"interactable", control}, {"text", "字"}, {"rect", std::move(rect)}};
    };
    struct Case {
        const char* name;
        Json elements;
        std::size_t faults;
    };
    Json modal = element("S/Mask", true, {0, 0, 1280, 720});
    modal["modal"] = true;
    Json tooLong = element("S/Label", false, {10, 10, 40, 30});
    tooLong["overflow"] = true;
    tooLong["measured"] = {80, 30};
    Json clippedIn = element("S/List/Content/Row", true, {100, 650, 100, 200});
    clippedIn["clip"] = {100, 650, 100, 70};
    Json graph = element("S/NetGraph", false, {0, 0, 100, 100});
    graph["kind"] = "image";
    const Case cases[] = {
        {"overlay on a control", Json::array({graph, element("S/B", true, {50, 50, 100, 50})}), 1},
        {"overlay apart", Json::array({graph, element("S/B", true, {150, 50, 100, 50})}), 0},
        {"apart", Json::array({element("S/A", true, {0, 0, 100, 50}), element("S/B", true, {100, 0, 100, 50})}), 0},
        {"overlapping", Json::array({element("S/A", true, {0, 0, 100, 50}), element("S/B", true, {90, 0, 100, 50})}), 1},
        {"behind a modal", Json::array({element("S/A", true, {0, 0, 100, 50}), modal, element("S/B", true, {0, 0, 100, 50})}), 0},
        {"above a modal", Json::array({modal, element("S/A", true, {0, 0, 100, 50}), element("S/B", true, {0, 0, 100, 50})}), 1},
        {"a button's own caption", Json::array({element("S/A", true, {0, 0, 100, 50}), element("S/A/B", true, {0, 0, 100, 50})}), 0},
        {"off the right edge", Json::array({element("S/A", false, {1250, 0, 100, 50})}), 1},
        {"scrolled part inside", Json::array({clippedIn}), 0},
        {"text too long", Json::array({tooLong}), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayoutFaults(Json{{"elements", c.elements}}, screen).size(), c.faults) << c.name;
    }
}

TEST(LayoutCheck, EveryScreenFitsEveryWindowSize) {
    const char* gallery = std::getenv("SHOREWILD_GALLERY_DIR");
    if (gallery) fs::create_directories(gallery);
    const fs::path profile = FreshDir("tour");
    Tour tour(profile, gallery);

    ASSERT_TRUE(tour.WaitFor({{"scene", "Register"}})) << tour.Log();
    tour.Check("register");
    tour.Ask({{"op", "input"}, {"path", "Register/Canvas/Background/Panel/NameInput"}, {"text", "看布局的人"}});
    tour.Ask({{"op", "click"}, {"text", "注册"}});
    ASSERT_TRUE(tour.WaitFor({{"scene", "Lobby"}})) << tour.Log();
    std::vector<Json> rooms;
    for (int tries = 0; tries < 200 && rooms.empty(); ++tries) {
        tour.Step(6);
        rooms = tour.Elements("button", "/RoomList/Content/");
    }
    ASSERT_FALSE(rooms.empty()) << tour.Log();
    tour.Check("lobby");
    const std::string player = "Lobby/Canvas/Background/PlayerPanel/";
    tour.Click(player + "MailBtn");
    tour.Check("mail");
    tour.Click("Lobby/Canvas/Background/MailPanel/CloseBtn");
    tour.Click(player + "SettingsBtn");
    tour.Check("lobby-settings");
    tour.Ask({{"op", "key"}, {"key", "Escape"}});
    tour.Step(3);

    tour.Click(rooms.front()["path"].get<std::string>());
    ASSERT_TRUE(tour.WaitFor({{"scene", "Island"}})) << tour.Log();
    tour.Step(90);  // the bag panel rises as the room starts
    tour.Check("island-bag");
    const std::string bag = "Island/BagCanvas/BagPanel/";
    tour.Click(bag + "MakeTab");
    const std::vector<Json> formulas = tour.Elements("button", "/MakePage/Formulas/Content/");
    ASSERT_FALSE(formulas.empty());
    tour.Click(formulas.front()["path"].get<std::string>());
    tour.Check("crafting");
    tour.Click(bag + "MoveDownBtn");
    tour.Step(40);
    tour.Check("island-hud");

    const std::string hud = "Island/Canvas/GameMainUI/";
    tour.Click(hud + "MallBtn");
    const std::string mall = "Island/MallCanvas/Mall/";
    tour.Check("market");
    tour.Click(mall + "SystemTab");
    tour.WaitFor({{"text", "卖家"}}, 10);
    tour.Check("market-system");
    // A purchase, so the market's bag holds something to sell.
    tour.Click(mall + "List/Content/Item/BuyBtn");
    tour.WaitFor({{"text", "获得"}}, 10);
    tour.Step(10);
    tour.Click(mall + "PlayerTab");
    tour.Step(30);
    tour.Check("market-player");
    tour.Click(mall + "MyGoodsTab");
    tour.Step(30);
    tour.Check("market-mine");
    const std::vector<Json> cells = tour.Elements("button", "/MallCanvas/Mall/Bag/Content/");
    ASSERT_FALSE(cells.empty()) << "the bought prop is in the market's bag";
    tour.Click(cells.front()["path"].get<std::string>());
    tour.Click(mall + "SellBtn");
    tour.Check("sell");
    tour.Click(mall + "Sell/CloseBtn");
    tour.Click(mall + "CloseBtn");

    tour.Click(hud + "SettingsBtn");
    tour.Check("island-settings");
    // The net graph in the right hand, then in the left: off every control either way.
    tour.Ask({{"op", "click"}, {"text", "网络信息"}});
    tour.Ask({{"op", "key"}, {"key", "Escape"}});
    tour.Step(3);
    ASSERT_FALSE(tour.Elements("text", "SettingsPanel/").size() > 0) << "Escape closed the settings";
    tour.Check("island-net-graph");
    tour.Click(hud + "SettingsBtn");
    tour.Ask({{"op", "click"}, {"text", "左手操作"}});
    tour.Ask({{"op", "key"}, {"key", "Escape"}});
    tour.Step(3);
    tour.Check("island-left-hand");
    tour.Click(hud + "ExitBtn");
    ASSERT_TRUE(tour.WaitFor({{"box", "确认离开游戏"}}, 5));
    tour.Step(30);  // the box's pop
    tour.Check("exit-box");
    EXPECT_EQ(tour.Quit(), 0);
}

}  // namespace
}  // namespace sw::e2e
