// One material cell of the crafting panel: the material's icon, the count the formula needs,
// and a cover shown when the player lacks it.
#pragma once

#include "pbcomm.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace sw {

class Image;
class Text;

class UIPropMakeResItem : public Component {
public:
    void Init(const pbcomm::PropItem& need);
    bool Lacking() const;

    Handle<Image> icon;
    Handle<Image> mask;
    Handle<Text> countTxt;
};

}  // namespace sw
