// Where the in-room interface's parts are, below the island scene's root objects: the HUD
// (hud/HudLayout), the bag panel and the market (hud/BagLayout) build them under these names, and
// the bots and the tests press them by these paths. The driver's paths put the scene's name in
// front ("Island/" + path).
#pragma once

#include <string>
#include <string_view>

namespace sw {

struct HudPaths {
    static constexpr std::string_view Hud = "Canvas/GameMainUI";
    static constexpr std::string_view OperateBtn = "Canvas/GameMainUI/Controls/OperateBtn";
    static constexpr std::string_view AttackBtn = "Canvas/GameMainUI/Controls/AttackBtn";
    static constexpr std::string_view BagBtn = "Canvas/GameMainUI/Controls/BagBtn";
    static constexpr std::string_view ExitBtn = "Canvas/GameMainUI/ExitBtn";
    static constexpr std::string_view MallBtn = "Canvas/GameMainUI/MallBtn";

    static constexpr std::string_view BagPanel = "BagCanvas/BagPanel";
    static constexpr std::string_view BagTab = "BagCanvas/BagPanel/BagTab";
    static constexpr std::string_view MakeTab = "BagCanvas/BagPanel/MakeTab";
    static constexpr std::string_view MoveDownBtn = "BagCanvas/BagPanel/MoveDownBtn";
    static constexpr std::string_view EmptyHand = "BagCanvas/BagPanel/EmptyHolder/EmptyShortCut";
    static constexpr std::string_view BagGrid = "BagCanvas/BagPanel/BagPage/BagGrid/Content";
    static constexpr std::string_view MakePage = "BagCanvas/BagPanel/MakePage";
    static constexpr std::string_view MakeBtn = "BagCanvas/BagPanel/MakePage/MakeBtn";
    static constexpr std::string_view Formulas = "BagCanvas/BagPanel/MakePage/Formulas/Content";
    static constexpr std::string_view ShortCut = "BagCanvas/BagPanel/ShortCut";

    static constexpr std::string_view Mall = "MallCanvas/Mall";
    static constexpr std::string_view MallSystemTab = "MallCanvas/Mall/SystemTab";
    static constexpr std::string_view MallRows = "MallCanvas/Mall/List/Content";
    static constexpr std::string_view MallClose = "MallCanvas/Mall/CloseBtn";

    // A filled cell of the bag grid, a formula of the crafting tab, a shortcut slot (0-based).
    static std::string BagCell(int prop) { return std::string(BagGrid) + "/Prop" + std::to_string(prop); }
    static std::string Formula(int prop) { return std::string(Formulas) + "/Formula" + std::to_string(prop); }
    static std::string Slot(int k) { return std::string(ShortCut) + "/Slot" + std::to_string(k); }
};

}  // namespace sw
