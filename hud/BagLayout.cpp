#include "hud/BagLayout.h"

#include "hud/UIBag.h"
#include "hud/UIBagItem.h"
#include "hud/UIBagPanel.h"
#include "hud/UIMakePanel.h"
#include "hud/UIMall.h"
#include "hud/UIMallItem.h"
#include "hud/UIMallListPanel.h"
#include "hud/UIPlayerDetail.h"
#include "hud/UIPropFormulaItem.h"
#include "hud/UIPropMakeResItem.h"
#include "hud/UISell.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/EscapeCloses.h"
#include "screens/LayoutKit.h"
#include "screens/Skin.h"
#include "screens/UiLayers.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sw {

namespace {

constexpr Color PanelColor{0.12f, 0.24f, 0.28f, 1};
constexpr Color CellColor{0.86f, 0.82f, 0.70f, 1};
constexpr Color FrameColor{1.0f, 0.80f, 0.15f, 1};
constexpr Color LackColor{0.55f, 0.05f, 0.05f, 0.55f};
constexpr Color RowColor{0.92f, 0.89f, 0.80f, 1};
constexpr Color FieldColor{1, 1, 1, 1};
// The bag panel's pages start below the bar (100) and the tabs. The crafting tab's cells are 0.8
// of its formula column's width (64), so its rows fit a panel as short as MinPanelHeight; the
// made prop, the texts and the materials stand right of the column and of the made prop's icon.
constexpr float PageTop = 154;
constexpr float FormulaColumn = 80;
constexpr float RightOfColumn = 100;
constexpr float RightOfIcon = 174;
constexpr float NeedCell = 64;
constexpr float AutherWidth = 130;  // "岛上的工匠台" at the small size

// Anchored at a corner of the parent: `corner` is both the anchor and the pivot.
Anchors Corner(glm::vec2 corner, glm::vec2 size, glm::vec2 offset) {
    return Anchors::At(corner, size, offset).WithPivot(corner);
}

// Fills the parent between `top` and `bottom` pixels from its edges, `side` from the sides.
Anchors Band(float top, float bottom, float side) {
    Anchors a = Anchors::Span({0, 0}, {1, 1});
    a.Size = {-2 * side, -(top + bottom)};
    a.Position = {0, (bottom - top) / 2};
    return a;
}

// A screen layer without a dispatcher of its own: the scene's event system (made if missing)
// routes its taps.
GameObject& Layer(World& world, std::string name, int order) {
    GameObject& root = world.CreateGameObject(std::move(name));
    RectTransform& rect = root.AddComponent<RectTransform>();
    rect.Layout.AnchorMin = {0, 0};
    rect.Layout.AnchorMax = {1, 1};
    rect.Layout.SizeDelta = {0, 0};
    auto& canvas = root.AddComponent<Canvas>();
    canvas.SortingOrder = order;
    canvas.ScaleWithScreen = true;
    if (world.FindObjectOfType<EventSystem>(true) == nullptr)
        world.CreateGameObject("EventSystem").AddComponent<EventSystem>();
    return root;
}

// A cell: background button, a frame behind the icon (hidden), the icon.
GameObject& Cell(World& world, GameObject& content, std::string name, Handle<Image>& frame, Handle<Image>& icon,
                 Handle<Button>& button) {
    Image& back = LayoutKit::Panel(world, std::move(name), content, Anchors::At({0.5f, 0.5f}, {96, 96}), CellColor);
    GameObject& cell = back.GetGameObject();
    button = &cell.AddComponent<Button>();
    Image& frameImg = LayoutKit::Panel(world, "Frame", cell, Anchors::Span({0, 0}, {1, 1}, -4), FrameColor);
    frameImg.RaycastTarget = false;
    frameImg.GetGameObject().SetActive(false);
    frame = &frameImg;
    Image& iconImg = LayoutKit::Panel(world, "Icon", cell, Anchors::Span({0, 0}, {1, 1}, 6), Color::White());
    iconImg.RaycastTarget = false;
    icon = &iconImg;
    return cell;
}

// An amount with its currency's icon before it, `x` units from the parent's left edge.
Text& Money(World& world, GameObject& parent, const char* name, float x, const char* icon, Color color) {
    GameObject& holder = LayoutKit::Rect(world, name, parent, Corner({0, 0.5f}, {125, 40}, {x, 0}));
    Image& picture = LayoutKit::Panel(world, "Icon", holder, Corner({0, 0.5f}, {32, 32}, {0, 0}), Color::White());
    picture.Sprite = icon;
    picture.RaycastTarget = false;
    Text& amount = LayoutKit::Label(world, "Value", holder, Anchors::Span({0, 0}, {1, 1}), "0", Skin::Body, color);
    amount.Alignment = ETextAlign::MiddleLeft;
    amount.GetComponent<RectTransform>()->SetOffsetMin({38, 0});
    return amount;
}

Text& CountText(World& world, GameObject& cell) {
    Text& count = LayoutKit::Label(world, "Count", cell, Corner({1, 0}, {80, 30}, {-4, 2}), "0", 22, Color::Black());
    count.Alignment = ETextAlign::LowerRight;
    return count;
}

InputField& Field(World& world, GameObject& parent, std::string name, const Anchors& place, std::string placeholder,
                  EInputContent content, int limit) {
    GameObject& object = LayoutKit::Panel(world, std::move(name), parent, place, FieldColor).GetGameObject();
    InputField& field = object.AddComponent<InputField>();
    field.Placeholder = std::move(placeholder);
    field.Content = content;
    field.CharacterLimit = limit;
    return field;
}

template <class Target, class Method>
void OnClick(Button& button, Target& target, Method method) {
    Handle<Target> handle(target);
    button.OnClick.AddListener([handle, method] {
        if (Target* t = handle.Get()) (t->*method)();
    });
}

}  // namespace

UIBagItem& BagLayout::MakeBagCell(GameObject& content) {
    World& world = content.GetWorld();
    const std::string name = "Prop" + std::to_string(content.ChildCount());
    UIBagItem* item = nullptr;
    Handle<Image> frame, icon;
    Handle<Button> button;
    GameObject& cell = Cell(world, content, name, frame, icon, button);
    item = &cell.AddComponent<UIBagItem>();
    item->frameImg = frame;
    item->propIcon = icon;
    item->button = button;
    item->countTxt = &CountText(world, cell);
    return *item;
}

UIPropFormulaItem& BagLayout::MakeFormulaCell(GameObject& content) {
    World& world = content.GetWorld();
    Handle<Image> frame, icon;
    Handle<Button> button;
    GameObject& cell = Cell(world, content, "Formula", frame, icon, button);
    UIPropFormulaItem& item = cell.AddComponent<UIPropFormulaItem>();
    item.frame = frame;
    item.propIcon = icon;
    item.button = button;
    OnClick(*button, item, &UIPropFormulaItem::OnClick);
    return item;
}

UIPropMakeResItem& BagLayout::MakeNeedCell(GameObject& content) {
    World& world = content.GetWorld();
    Image& back = LayoutKit::Panel(world, "Need", content, Anchors::At({0.5f, 0.5f}, {96, 96}), CellColor);
    GameObject& cell = back.GetGameObject();
    UIPropMakeResItem& item = cell.AddComponent<UIPropMakeResItem>();
    Image& icon = LayoutKit::Panel(world, "Icon", cell, Anchors::Span({0, 0}, {1, 1}, 6), Color::White());
    icon.RaycastTarget = false;
    item.icon = &icon;
    Image& mask = LayoutKit::Panel(world, "Mask", cell, Anchors::Span({0, 0}, {1, 1}), LackColor);
    mask.RaycastTarget = false;
    item.mask = &mask;
    item.countTxt = &CountText(world, cell);
    return item;
}

UIMallItem& BagLayout::MakeMallRow(GameObject& content) {
    World& world = content.GetWorld();
    Image& back = LayoutKit::Panel(world, "Item", content, Anchors::At({0.5f, 0.5f}, {600, MallRowHeight}), RowColor);
    GameObject& row = back.GetGameObject();
    UIMallItem& item = row.AddComponent<UIMallItem>();
    Image& icon = LayoutKit::Panel(world, "Icon", row, Anchors{}, Color::White());
    icon.RaycastTarget = false;
    item.icon = &icon;
    item.titleTxt = &LayoutKit::Label(world, "Title", row, Anchors{}, "", Skin::Body);
    item.titleTxt->Alignment = ETextAlign::MiddleLeft;
    item.contentTxt = &LayoutKit::Label(world, "Content", row, Anchors{}, "", Skin::Small, Skin::Palette::SubtleInk);
    item.contentTxt->Alignment = ETextAlign::MiddleLeft;
    // The price with its currency's icon, above the buy button.
    GameObject& cost = LayoutKit::Rect(world, "Cost", row, Anchors{});
    Image& coin = LayoutKit::Panel(world, "Currency", cost, Corner({0, 0.5f}, {24, 24}, {0, 0}), Color::White());
    coin.RaycastTarget = false;
    item.costIcon = &coin;
    item.costTxt = &LayoutKit::Label(world, "Price", cost, Anchors::Span({0, 0}, {1, 1}), "", Skin::Small);
    item.costTxt->Alignment = ETextAlign::MiddleLeft;
    item.costTxt->GetComponent<RectTransform>()->SetOffsetMin({30, 0});
    item.buyBtn = &LayoutKit::TextButton(world, "BuyBtn", row, Anchors{}, "购买", Skin::Body);
    OnClick(*item.buyBtn, item, &UIMallItem::OnClickBuy);
    LayMallRow(row);
    return item;
}

void BagLayout::LayMallRow(GameObject& row) {
    // From the row's height in its grid: a tall row gives the title two lines.
    float height = MallRowHeight;
    if (GameObject* content = row.GetParent())
        if (auto* grid = content->GetComponent<GridLayout>()) height = grid->CellSize.y;
    const bool tall = height >= MallTallRowHeight;
    const float iconSide = std::min(height - 16, 84.0f);
    const float right = 140;  // the price and the buy button
    const auto place = [&row](const char* name, glm::vec2 min, glm::vec2 max, glm::vec2 offsetMin, glm::vec2 offsetMax) {
        GameObject* part = row.Find(name);
        auto* rect = part ? part->GetComponent<RectTransform>() : nullptr;
        if (!rect) return;
        rect->Layout.AnchorMin = min;
        rect->Layout.AnchorMax = max;
        rect->Layout.Pivot = {0.5f, 0.5f};
        rect->SetOffsetMin(offsetMin);
        rect->SetOffsetMax(offsetMax);
    };
    place("Icon", {0, 0.5f}, {0, 0.5f}, {8, -iconSide / 2}, {8 + iconSide, iconSide / 2});
    const float left = 16 + iconSide;
    const float split = tall ? 0.4f : 0.5f;
    place("Title", {0, split}, {1, 1}, {left, 0}, {-right, -4});
    place("Content", {0, 0}, {1, split}, {left, 4}, {-right, 0});
    place("Cost", {1, 1}, {1, 1}, {-right + 6, -38}, {-8, -6});
    place("BuyBtn", {1, 0}, {1, 0}, {-right + 6, 8}, {-8, std::min(height - 44, 60.0f)});
}

void BagLayout::FitMall(UIMall& mall, glm::vec2 screen) {
    GameObject& root = mall.GetGameObject();
    // The market fills the screen less 30 units around it.
    const glm::vec2 inner = screen - glm::vec2(60, 60);
    const bool upright = screen.x < screen.y;
    const auto rectOf = [&root](const char* name) -> RectTransform* {
        GameObject* part = root.Find(name);
        return part ? part->GetComponent<RectTransform>() : nullptr;
    };
    const auto band = [](RectTransform* rect, float minX, float maxX, float top, float bottom) {
        if (!rect) return;
        rect->Layout.AnchorMin = {minX, 0};
        rect->Layout.AnchorMax = {maxX, 1};
        rect->Layout.Pivot = {0.5f, 0.5f};
        rect->SetOffsetMin({20, bottom});
        rect->SetOffsetMax({-20, -top});
    };
    const auto corner = [](RectTransform* rect, glm::vec2 at, glm::vec2 offset) {
        if (!rect) return;
        rect->Layout.AnchorMin = rect->Layout.AnchorMax = rect->Layout.Pivot = at;
        rect->Layout.AnchoredPosition = offset;
    };
    RectTransform* list = rectOf("List");
    float listWidth = 0;
    if (upright) {
        // One column: the list over the page buttons over the bag; selling along the bottom.
        const float listBottom = std::floor(inner.y * 0.5f);
        band(list, 0, 1, 140, listBottom);
        band(rectOf("Bag"), 0, 1, inner.y - listBottom + 80, 90);
        const float pageY = listBottom - 70;
        corner(rectOf("PrePage"), {0, 0}, {20, pageY});
        corner(rectOf("Page"), {0, 0}, {180, pageY});
        corner(rectOf("NextPage"), {0, 0}, {350, pageY});
        listWidth = inner.x - 40;
    } else {
        // The list on the left 60 % over the page buttons; the bag on the right over selling.
        band(list, 0, 0.6f, 140, 90);
        band(rectOf("Bag"), 0.6f, 1, 140, 90);
        corner(rectOf("PrePage"), {0, 0}, {40, 20});
        corner(rectOf("Page"), {0, 0}, {200, 20});
        corner(rectOf("NextPage"), {0, 0}, {370, 20});
        listWidth = inner.x * 0.6f - 40;
    }
    corner(rectOf("SellBtn"), {1, 0}, {-200, 20});
    corner(rectOf("DropBtn"), {1, 0}, {-30, 20});
    // Rows as wide as the list less its scrollbar; taller rows where the list is narrow.
    if (UIMallListPanel* rows = mall.listPanel.Get())
        if (GridLayout* grid = rows->itemRoot.Get()) {
            const bool tall = listWidth < 700;
            grid->CellSize = {std::max(listWidth - 12, 200.0f), tall ? MallTallRowHeight : MallRowHeight};
            for (GameObject* row : grid->GetGameObject().GetChildren()) LayMallRow(*row);
        }
    // The bag's cells fill its width.
    if (UIBag* bag = mall.uiBag.Get()) {
        const float bagWidth = upright ? inner.x - 40 : inner.x * 0.4f - 40;
        bag->cellXCount = std::clamp(static_cast<int>((bagWidth - 12 + 8) / (96 + 8)), 2, 8);
        if (GridLayout* grid = bag->content.Get()) grid->CellsPerRow = bag->cellXCount;
        if (bag->HasStarted()) bag->FitCells();
    }
}

UIBagPanel& BagLayout::BuildBagPanel(World& world) {
    GameObject& layer = Layer(world, "BagCanvas", UiLayers::BagPanel);
    constexpr glm::vec2 size{PanelMaxWidth, PanelHeight};
    constexpr float bar = BarHeight;
    // Anchored at the bottom; it starts lowered so only the shortcut bar shows. Fit sets its
    // width and place across.
    Anchors place = Corner({0.5f, 0}, size, {0, -(size.y - bar)});
    Image& back = LayoutKit::Card(LayoutKit::Panel(world, "BagPanel", layer, place, PanelColor));
    GameObject& panelObject = back.GetGameObject();
    panelObject.SetActive(false);  // wakes once every part is wired
    UIBagPanel& panel = panelObject.AddComponent<UIBagPanel>();

    GameObject& shortCut = LayoutKit::Rect(world, "ShortCut", panelObject, Corner({0, 1}, {650, bar}, {120, 0}));
    GridLayout& slots = shortCut.AddComponent<GridLayout>();
    slots.CellSize = {96, 96};
    slots.Spacing = {14, 0};
    slots.CellsPerRow = ShortCutSlots;
    panel.shortCutRoot = &shortCut;
    for (int k = 0; k < ShortCutSlots; ++k) {
        UIBagItem& slot = MakeBagCell(shortCut);
        slot.GetGameObject().SetName("Slot" + std::to_string(k));
        panel.shortCutItems.emplace_back(slot);
    }
    GameObject& emptyHolder = LayoutKit::Rect(world, "EmptyHolder", panelObject, Corner({0, 1}, {96, 96}, {10, -2}));
    UIBagItem& empty = MakeBagCell(emptyHolder);
    empty.GetGameObject().SetName("EmptyShortCut");
    LayoutKit::Label(world, "Hand", empty.GetGameObject(), Anchors::Span({0, 0}, {1, 1}), "空手", 24);
    empty.countTxt->GetGameObject().SetActive(false);
    panel.emptyShortCut = &empty;

    Button& open = LayoutKit::TextButton(world, "BagPanelMask", panelObject, Corner({1, 1}, {110, 80}, {-10, -10}),
                                         "背包", 26);
    panel.bagPanelMask = &open.GetGameObject();
    OnClick(open, panel, &UIBagPanel::OnClickMoveUp);
    panel.moveDownBtn = &LayoutKit::TextButton(world, "MoveDownBtn", panelObject,
                                               Corner({1, 1}, {110, 80}, {-10, -10}), "收起", 26);
    OnClick(*panel.moveDownBtn, panel, &UIBagPanel::OnClickMoveDown);

    Button& bagTab = LayoutKit::TextButton(world, "BagTab", panelObject, Corner({0, 1}, {140, 44}, {10, -104}), "背包", 24);
    Handle<UIBagPanel> handle(panel);
    bagTab.OnClick.AddListener([handle] {
        if (UIBagPanel* p = handle.Get()) p->OnClickBagTab(false);
    });
    Button& makeTab = LayoutKit::TextButton(world, "MakeTab", panelObject, Corner({0, 1}, {140, 44}, {160, -104}), "制作", 24);
    OnClick(makeTab, panel, &UIBagPanel::OnClickMakeTab);
    // Right of the tabs: the selected prop's name and what it does (Fit sets the width).
    Text& caption = LayoutKit::Label(world, "Caption", panelObject, Corner({0, 1}, {500, 44}, {310, -104}), "",
                                     Skin::Small, Skin::Palette::Caption);
    caption.Alignment = ETextAlign::MiddleLeft;
    caption.Overflow = ETextOverflow::Ellipsis;
    panel.caption = Handle<Text>(caption);

    // The bag tab: the grid.
    GameObject& bagPage = LayoutKit::Rect(world, "BagPage", panelObject, Band(PageTop, 8, 10));
    panel.bagPanel = &bagPage;
    GridLayout& grid = LayoutKit::ScrollGrid(world, "BagGrid", bagPage, Anchors::Span({0, 0}, {1, 1}), {96, 96}, {8, 8},
                                             BagCellsPerRow);
    UIBag& uiBag = grid.GetGameObject().GetParent()->AddComponent<UIBag>();
    uiBag.content = &grid;
    uiBag.itemPrefab = [](GameObject& content) -> UIBagItem& { return MakeBagCell(content); };
    uiBag.cellXCount = BagCellsPerRow;
    panel.uiBag = &uiBag;

    // The crafting tab: formulas down the left, the selected one's materials to the right.
    GameObject& makePage = LayoutKit::Rect(world, "MakePage", panelObject, Band(PageTop, 8, 10));
    makePage.SetActive(false);
    UIMakePanel& make = makePage.AddComponent<UIMakePanel>();
    Anchors column = Anchors::Span({0, 0}, {0, 1});
    column.Pivot = {0, 0.5f};
    column.Size = {FormulaColumn, 0};
    GridLayout& formulas = LayoutKit::ScrollGrid(world, "Formulas", makePage, column, {64, 64}, {0, 6}, 1);
    make.targetListCont = &formulas;
    make.targetPropPerfab = [](GameObject& content) -> UIPropFormulaItem& { return MakeFormulaCell(content); };
    Image& target = LayoutKit::Panel(world, "TargetIcon", makePage, Corner({0, 1}, {64, 64}, {RightOfColumn, 0}), Color::White());
    target.RaycastTarget = false;
    target.GetGameObject().SetActive(false);
    make.targetPropIcon = &target;
    make.propName = &LayoutKit::Label(world, "PropName", makePage, Corner({0, 1}, {400, 34}, {RightOfIcon, -2}), "", 26,
                                      Color::White());
    make.propName->Alignment = ETextAlign::MiddleLeft;
    make.propAuther = &LayoutKit::Label(world, "PropAuther", makePage, Corner({0, 1}, {AutherWidth, 26}, {RightOfIcon, -38}),
                                        "岛上的工匠台", 20, Color::White());
    make.propAuther->Alignment = ETextAlign::MiddleLeft;
    // Beside the workbench's name: the chosen formula's target and materials, have/need.
    make.formulaTxt = &LayoutKit::Label(world, "Formula", makePage,
                                        Corner({0, 1}, {400, 26}, {RightOfIcon + AutherWidth, -38}), "", Skin::Small,
                                        Skin::Palette::Caption);
    make.formulaTxt->Alignment = ETextAlign::MiddleLeft;
    make.formulaTxt->Overflow = ETextOverflow::Ellipsis;
    make.propInfo = &LayoutKit::Label(world, "PropInfo", makePage, Corner({0, 1}, {600, 26}, {RightOfColumn, -70}),
                                      "所需材料(缺少的带红色遮罩)", 20, Color::White());
    make.propInfo->Alignment = ETextAlign::MiddleLeft;
    GameObject& needs = LayoutKit::Rect(world, "Needs", makePage, Corner({0, 1}, {700, 64}, {RightOfColumn, -100}));
    GridLayout& needGrid = needs.AddComponent<GridLayout>();
    needGrid.CellSize = {64, 64};  // UIMakePanel sizes both grids from the formula column
    needGrid.Spacing = {8, 8};
    needGrid.CellsPerRow = 6;
    make.needPropListCont = &needGrid;
    make.formulaResItemPerfab = [](GameObject& content) -> UIPropMakeResItem& { return MakeNeedCell(content); };
    make.makeBtn = &LayoutKit::TextButton(world, "MakeBtn", makePage, Corner({1, 0}, {180, 64}, {-10, 10}), "制作", 28);
    OnClick(*make.makeBtn, make, &UIMakePanel::OnClickMake);
    panel.makePanel = &make;

    Fit(panel, Screen::Units(world.GetEngine()), false);
    panelObject.SetActive(true);
    return panel;
}

void BagLayout::Fit(UIBagPanel& panel, glm::vec2 screen, bool leftHanded) {
    auto* rect = panel.GetComponent<RectTransform>();
    if (!rect) return;
    float width = screen.x - 20;
    float across = 0;
    if (screen.x >= SideBySideWidth) {
        // Between the joystick's column and the action buttons' (swapped for the left hand).
        const float left = leftHanded ? ActionColumn : StickColumn;
        const float right = leftHanded ? StickColumn : ActionColumn;
        const float gap = screen.x - left - right;
        width = std::min(PanelMaxWidth, gap);
        across = left + gap / 2 - screen.x / 2;
    }
    width = std::min(width, PanelMaxWidth);
    rect->Layout.SizeDelta.x = width;
    rect->Layout.AnchoredPosition.x = across;
    // Raised, it stays below the screen's middle where the player's own role stands (and its
    // name); an upright screen has the room for all of it (the controls go above it there).
    const float height = screen.x >= SideBySideWidth
                             ? std::clamp(std::floor(screen.y * 0.46f), MinPanelHeight, PanelHeight)
                             : PanelHeight;
    panel.Resize(height, BarHeight);

    // The bar's slots share what the empty hand (left) and the raise button (right) leave.
    if (GameObject* bar = panel.shortCutRoot.Get()) {
        if (auto* barRect = bar->GetComponent<RectTransform>()) barRect->Layout.SizeDelta.x = width - 120 - 130;
        if (auto* slots = bar->GetComponent<GridLayout>()) {
            const float spacing = 8;
            const float cell = std::clamp(std::floor((width - 250 - spacing * (ShortCutSlots - 1)) / ShortCutSlots), 40.0f, 96.0f);
            slots->CellSize = {cell, cell};
            slots->Spacing = {spacing, 0};
        }
    }
    if (UIBag* grid = panel.uiBag.Get(); grid && grid->HasStarted()) grid->FitCells();
    if (Text* caption = panel.caption.Get())
        if (auto* r = caption->GetComponent<RectTransform>()) r->Layout.SizeDelta.x = width - 320;
    if (UIMakePanel* make = panel.makePanel.Get()) {
        // The materials and texts right of the formula column and of the made prop's icon,
        // wrapped or cut to the page.
        const float page = width - 20;
        const auto widthOf = [](const Handle<Text>& text, float w) {
            if (Text* t = text.Get())
                if (auto* r = t->GetComponent<RectTransform>()) r->Layout.SizeDelta.x = w;
        };
        widthOf(make->propName, std::min(400.0f, page - RightOfIcon - 10));
        widthOf(make->propAuther, AutherWidth);
        widthOf(make->formulaTxt, page - RightOfIcon - AutherWidth - 10);
        widthOf(make->propInfo, std::min(600.0f, page - RightOfColumn - 10));
        // The materials stop short of the make button in the page's lower right corner.
        const float needs = std::min(700.0f, page - RightOfColumn - 200);
        if (GridLayout* grid = make->needPropListCont.Get()) {
            grid->CellsPerRow = std::clamp(static_cast<int>((needs + 8) / (NeedCell + 8)), 1, 6);
            if (auto* r = grid->GetComponent<RectTransform>()) r->Layout.SizeDelta.x = needs;
        }
    }
}

UIMall& BagLayout::BuildMall(World& world) {
    GameObject& layer = Layer(world, "MallCanvas", UiLayers::Market);
    // The market covers the room: a dim cover over the whole screen takes the taps meant for
    // the HUD below it.
    Image& shade = LayoutKit::Panel(world, "Cover", layer, Anchors::Span({0, 0}, {1, 1}), Color{0, 0, 0, 0.45f});
    Image& back = LayoutKit::Card(LayoutKit::Panel(world, "Mall", layer, Anchors::Span({0, 0}, {1, 1}, 30), PanelColor));
    GameObject& root = back.GetGameObject();
    root.SetActive(false);  // wakes once every part is wired
    UIMall& mall = root.AddComponent<UIMall>();
    mall.cover = Handle<GameObject>(&shade.GetGameObject());

    LayoutKit::Label(world, "Title", root, Corner({0.5f, 1}, {200, 50}, {0, -10}), "市场", Skin::Title, Color::White());
    // The player's gold and gems, top left.
    GameObject& wallet = LayoutKit::Rect(world, "Wallet", root, Corner({0, 1}, {260, 50}, {20, -10}));
    UIPlayerDetail& balances = wallet.AddComponent<UIPlayerDetail>();
    balances.goldTxt = Handle<Text>(Money(world, wallet, "Gold", 0, Skin::GoldIcon, Skin::Palette::Gold));
    balances.gemTxt = Handle<Text>(Money(world, wallet, "Gem", 130, Skin::GemIcon, Skin::Palette::Gem));
    mall.wallet = Handle<UIPlayerDetail>(balances);
    Button& system = LayoutKit::TextButton(world, "SystemTab", root, Corner({0, 1}, {170, 56}, {20, -70}), "系统商城", 26);
    OnClick(system, mall, &UIMall::OnClickSystemMallTag);
    Button& players = LayoutKit::TextButton(world, "PlayerTab", root, Corner({0, 1}, {170, 56}, {200, -70}), "玩家市场", 26);
    OnClick(players, mall, &UIMall::OnClickPlayerMallTag);
    Button& mine = LayoutKit::TextButton(world, "MyGoodsTab", root, Corner({0, 1}, {170, 56}, {380, -70}), "我的出售", 26);
    OnClick(mine, mall, &UIMall::OnClickMyGoodsTag);
    Button& close = LayoutKit::TextButton(world, "CloseBtn", root, Corner({1, 1}, {120, 56}, {-20, -10}), "关闭", 26);
    OnClick(close, mall, &UIMall::OnClickClose);
    EscapeCloses::Add(root, close);

    // The list: the left 60 % between the tabs and the page buttons.
    Anchors listPlace = Band(140, 90, 0);
    listPlace.Min = {0, 0};
    listPlace.Max = {0.6f, 1};
    listPlace.Size.x = -40;
    GridLayout& rows = LayoutKit::ScrollGrid(world, "List", root, listPlace, {600, MallRowHeight}, {0, 10}, 1);
    UIMallListPanel& list = rows.GetGameObject().GetParent()->AddComponent<UIMallListPanel>();
    list.itemRoot = &rows;
    list.itemPrefab = [](GameObject& content) -> UIMallItem& {
        UIMallItem& row = MakeMallRow(content);
        row.uiMall = content.GetWorld().FindObjectOfType<UIMall>(true);
        return row;
    };
    mall.listPanel = &list;
    Button& pre = LayoutKit::TextButton(world, "PrePage", root, Corner({0, 0}, {150, 60}, {40, 20}), "上一页", 26);
    OnClick(pre, mall, &UIMall::OnClickPrePage);
    mall.pageTxt = &LayoutKit::Label(world, "Page", root, Corner({0, 0}, {160, 60}, {200, 20}), "1/1", 28, Color::White());
    Button& next = LayoutKit::TextButton(world, "NextPage", root, Corner({0, 0}, {150, 60}, {370, 20}), "下一页", 26);
    OnClick(next, mall, &UIMall::OnClickNextPage);

    // The player's bag on the right, with the sell and drop buttons below it.
    Anchors bagPlace = Band(140, 90, 0);
    bagPlace.Min = {0.6f, 0};
    bagPlace.Max = {1, 1};
    bagPlace.Size.x = -40;
    GridLayout& bagGrid = LayoutKit::ScrollGrid(world, "Bag", root, bagPlace, {96, 96}, {8, 8}, MallBagCellsPerRow);
    UIBag& uiBag = bagGrid.GetGameObject().GetParent()->AddComponent<UIBag>();
    uiBag.content = &bagGrid;
    uiBag.itemPrefab = [](GameObject& content) -> UIBagItem& { return MakeBagCell(content); };
    uiBag.cellXCount = MallBagCellsPerRow;
    mall.uiBag = &uiBag;
    Button& sell = LayoutKit::TextButton(world, "SellBtn", root, Corner({1, 0}, {150, 60}, {-200, 20}), "出售", 26);
    OnClick(sell, mall, &UIMall::OnClickSellBtn);
    Button& drop = LayoutKit::TextButton(world, "DropBtn", root, Corner({1, 0}, {150, 60}, {-30, 20}), "丢弃", 26);
    OnClick(drop, mall, &UIMall::OnClickDrop);

    // The sell dialog over a cover of the whole market.
    Image& cover = LayoutKit::Panel(world, "SellMask", root, Anchors::Span({0, 0}, {1, 1}, -30), Color{0, 0, 0, 0.5f});
    cover.GetGameObject().SetActive(false);
    Image& dialogBack = LayoutKit::Card(LayoutKit::Panel(world, "Sell", root, Anchors::At({0.5f, 0.5f}, {560, 440}), PanelColor));
    GameObject& dialog = dialogBack.GetGameObject();
    dialog.SetActive(false);
    UISell& sellPanel = dialog.AddComponent<UISell>();
    sellPanel.maskPanel = &cover.GetGameObject();
    mall.sellPanel = &sellPanel;
    LayoutKit::Label(world, "Title", dialog, Corner({0.5f, 1}, {300, 50}, {0, -10}), "出售道具", 32, Color::White());
    Image& icon = LayoutKit::Panel(world, "Icon", dialog, Corner({0, 1}, {96, 96}, {30, -70}), Color::White());
    icon.RaycastTarget = false;
    sellPanel.propIcon = &icon;
    sellPanel.content = &Field(world, dialog, "Content", Corner({0, 1}, {370, 56}, {150, -90}), "描述(可不填)",
                               EInputContent::Standard, 40);
    sellPanel.count = &Field(world, dialog, "Count", Corner({0, 1}, {500, 56}, {30, -190}), "数量",
                             EInputContent::Integer, 10);
    sellPanel.price = &Field(world, dialog, "Price", Corner({0, 1}, {500, 56}, {30, -260}), "价格",
                             EInputContent::Integer, 10);
    sellPanel.btn = &LayoutKit::TextButton(world, "Submit", dialog, Corner({0, 0}, {200, 64}, {60, 30}), "出售", 28);
    OnClick(*sellPanel.btn, sellPanel, &UISell::OnClickSubmit);
    Button& cancel = LayoutKit::TextButton(world, "CloseBtn", dialog, Corner({1, 0}, {200, 64}, {-60, 30}), "取消", 28);
    OnClick(cancel, sellPanel, &UISell::Close);
    EscapeCloses::Add(dialog, cancel);
    // Enter in any of the dialog's fields submits it, as its button would.
    for (const Handle<InputField>& field : {sellPanel.content, sellPanel.count, sellPanel.price})
        if (InputField* f = field.Get())
            f->OnSubmit.AddListener([button = sellPanel.btn](const std::string&) {
                if (Button* b = button.Get(); b && b->CanPress()) b->Press();
            });

    FitMall(mall, Screen::Units(world.GetEngine()));
    root.SetActive(true);
    return mall;
}

}  // namespace sw
