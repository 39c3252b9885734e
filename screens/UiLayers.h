// The screen layers from the bottom up, the one list the painter's order comes from (a layer's
// Canvas::SortingOrder is its place here; UiTree paints and hit-tests by it):
//   world labels < the scene's own layer (HUD, front-end screens) < bag panel < market
//   < message boxes, whose layer keeps its notices under the box mask and the boxes.
// The two layers made from templates carry the same numbers: UI/UITop.json (labels, -10) and
// UI/MsgBoxManager.json (boxes, 10).
#pragma once

namespace sw::UiLayers {

inline constexpr int WorldLabels = -10;  // names and notes over heads, under everything else
inline constexpr int Scene = 0;          // the HUD, the front end's screens, their own panels
inline constexpr int BagPanel = 5;       // the bag and crafting panel with the shortcut bar
inline constexpr int Market = 6;         // the market with its cover and the sell dialog
inline constexpr int Boxes = 10;         // red and gained-prop notices, then the mask and boxes

}  // namespace sw::UiLayers
