// One prop cell, used in the bag grid, on the shortcut bar and in the market's bag view: the
// prop's icon, its count and a selection frame. A cell shows a shared view of the bag's own
// entry, so counts change in place as props are used or gained, and a cell whose prop was used
// up keeps its entry with count 0.
#pragma once

#include "PbCfg.pb.h"
#include "pbcomm.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <memory>
#include <string>

namespace sw {

class Button;
class Image;
class Resources;
class Text;

class UIBagItem : public Component {
public:
    // The icon picture of a prop kind ("Props/Texture/" + its ResName); the fallback picture for
    // a kind without a record or without its icon (the missing icon logged).
    static std::string IconOf(int prop, const Resources& resources);
    // The name a prop kind is shown by: its record's, or "道具" and the type for an unknown kind.
    static std::string NameOf(int prop);

    // Shows `entry` (null shows nothing and leaves the cell without an entry).
    void Init(std::shared_ptr<const pbcomm::PropItem> entry);
    // Takes a new entry of `prop` with count 0; nothing else is drawn.
    void Init(int prop);
    void RefreshCount();
    void Selected();
    void UnSelected();
    bool IsSelected() const;

    // The entry's prop type and count, 0 without an entry.
    int Type() const { return Data ? Data->type() : 0; }
    int Count() const { return Data ? Data->count() : 0; }

    Handle<Image> propIcon;
    Handle<Text> countTxt;
    Handle<Image> frameImg;
    Handle<Button> button;

    std::shared_ptr<const pbcomm::PropItem> Data;
    const pbcfg::PropCfg* cfg = nullptr;
};

}  // namespace sw
