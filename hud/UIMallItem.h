// One row of the market list: title (name × count | price | seller), description, icon and a
// buy button that asks the server for the goods.
#pragma once

#include "pbcomm.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <string>
#include <string_view>

namespace sw {

class Button;
class Image;
class Text;
class UIMall;

class UIMallItem : public Component {
public:
    static constexpr std::string_view titleFormat = "{0} × {1} | 价格 {2} | 卖家 {3}";
    static std::string Title(std::string_view name, int count, int price, std::string_view seller);

    // Shows the goods; false (logged, the row hidden) when the prop has no configuration.
    bool Init(int dataID, const pbcomm::MallDataItem& item);
    void SetBuyBtnActive(bool active);
    void OnClickBuy();
    void Remove();
    int ID() const { return itemID; }
    int Price() const { return price; }
    const std::string& Seller() const { return seller; }

    Handle<Text> titleTxt;
    Handle<Text> contentTxt;
    Handle<Image> icon;
    Handle<Button> buyBtn;
    // The price again, as a number beside its currency's icon.
    Handle<Image> costIcon;
    Handle<Text> costTxt;
    Handle<UIMall> uiMall;

private:
    int itemID = 0;
    int price = 0;
    std::string seller;
};

}  // namespace sw
