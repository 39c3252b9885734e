// The market's sell dialog: the chosen prop's icon, a description, a price and a count. The
// submit button checks the fields, sends PublishGoods and stays disabled until the dialog is
// opened again.
#pragma once

#include "PbCfg.pb.h"
#include "Protocol.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <optional>
#include <string_view>

namespace sw {

class Button;
class GameObject;
class Image;
class InputField;
class UIBagItem;

class UISell : public Component {
public:
    static constexpr std::string_view BadCount = "输入数量有误";
    static constexpr std::string_view BadPrice = "输入价格有误";

    // A whole decimal integer of at least 1, or none.
    static std::optional<int> ParsePositive(std::string_view text);

    void Show(const UIBagItem& cell);
    void OnClickSubmit();
    void SellDone();
    void Close();
    const protocol::PublishGoods& Request() const { return req; }

    Handle<GameObject> maskPanel;
    Handle<Image> propIcon;
    Handle<InputField> content;
    Handle<InputField> price;
    Handle<InputField> count;
    Handle<Button> btn;

protected:
    void OnDisable() override;

private:
    const pbcfg::PropCfg* curPropCfg = nullptr;
    int curProp = 0;
    protocol::PublishGoods req;
};

}  // namespace sw
