// The layouts of the bag panel (bag grid, crafting tab, shortcut bar) and of the market, built
// in code under their own screen layers of the active scene, and the cells their lists copy.
// Element names are the paths the driver and the tests use (docs/ui.md).
#pragma once

#include <glm/vec2.hpp>

namespace sw {

class GameObject;
class UIBagItem;
class UIBagPanel;
class UIMall;
class UIMallItem;
class UIPropFormulaItem;
class UIPropMakeResItem;
class World;

class BagLayout {
public:
    static constexpr int ShortCutSlots = 6;
    static constexpr int BagCellsPerRow = 8;
    static constexpr int MallBagCellsPerRow = 4;
    // The bag panel's height (at most; at least MinPanelHeight; its bar's, shown while it is
    // down) and its widest.
    static constexpr float PanelHeight = 520;
    static constexpr float MinPanelHeight = 330;
    static constexpr float BarHeight = 100;
    static constexpr float PanelMaxWidth = 900;
    // The HUD's control columns along the bottom corners: the joystick's and the action buttons'
    // widths from the screen's edge. A screen at least SideBySideWidth wide raises the bag between
    // them; a narrower one across its whole width (the HUD lifts its controls over it).
    static constexpr float StickColumn = 300;
    static constexpr float ActionColumn = 240;
    static constexpr float SideBySideWidth = 1240;
    // Market rows: one line of title over one of description; a narrow list's rows give the
    // title two lines.
    static constexpr float MallRowHeight = 100;
    static constexpr float MallTallRowHeight = 130;

    // Layer "BagCanvas" with "BagPanel"; the panel starts (and slides up) on the next frame.
    static UIBagPanel& BuildBagPanel(World& world);
    // Fits the bag panel to a screen of `screen` pixels (its width, the bar's slots, the bag's
    // cells, the crafting tab's rows), beside the controls as the HUD lays them out.
    static void Fit(UIBagPanel& panel, glm::vec2 screen, bool leftHanded);
    // Layer "MallCanvas" with "Mall", shown.
    static UIMall& BuildMall(World& world);
    // Fits the market to a screen of `screen` units: side by side on a landscape screen, one
    // column (list, pages, bag) on an upright one; rows as wide as the list.
    static void FitMall(UIMall& mall, glm::vec2 screen);
    // Places a market row's parts for its height in the list.
    static void LayMallRow(GameObject& row);

    // Cells, named after what they show once filled: "Prop<type>", "Formula<target>",
    // "Need<type>"; market rows are "Item", "Item[1]", …
    static UIBagItem& MakeBagCell(GameObject& content);
    static UIPropFormulaItem& MakeFormulaCell(GameObject& content);
    static UIPropMakeResItem& MakeNeedCell(GameObject& content);
    static UIMallItem& MakeMallRow(GameObject& content);
};

}  // namespace sw
