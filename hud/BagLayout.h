// The layouts of the bag panel (bag grid, crafting tab, shortcut bar) and of the market, built
// in code under their own screen layers of the active scene, and the cells their lists copy.
// Element names are the paths the driver and the tests use (docs/ui.md).
#pragma once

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

    // Layer "BagCanvas" with "BagPanel"; the panel starts (and slides up) on the next frame.
    static UIBagPanel& BuildBagPanel(World& world);
    // Layer "MallCanvas" with "Mall", shown.
    static UIMall& BuildMall(World& world);

    // Cells, named after what they show once filled: "Prop<type>", "Formula<target>",
    // "Need<type>"; market rows are "Item", "Item[1]", …
    static UIBagItem& MakeBagCell(GameObject& content);
    static UIPropFormulaItem& MakeFormulaCell(GameObject& content);
    static UIPropMakeResItem& MakeNeedCell(GameObject& content);
    static UIMallItem& MakeMallRow(GameObject& content);
};

}  // namespace sw
