// The market: three paged lists the server supplies (system goods, player goods, my goods on
// sale) beside a view of the player's bag, from which a prop is chosen to sell or to drop. The
// reply handlers are registered while the market is shown.
#pragma once

#include "Protocol.pb.h"
#include "net/Package.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <glm/vec2.hpp>
#include <string_view>

namespace sw {

class GameObject;
class Text;
class UIBag;
class UIMallListPanel;
class UIPlayerDetail;
class UISell;
class World;

class UIMall : public Component {
public:
    static constexpr std::string_view ChooseToSell = "请选择要出售的道具";
    static constexpr std::string_view ChooseToDrop = "请选择要丢弃的道具";
    static constexpr std::string_view SellFailed = "出售失败,请重试";
    static constexpr std::string_view BuyFailed = "购买失败,请重试";
    static constexpr std::string_view NoGold = "金币不足";
    static constexpr std::string_view DropFailed = "丢弃道具发生错误";

    // The market of the active scene, built there (under its own screen layer) the first time,
    // and shown. The HUD's market button opens it through this.
    static UIMall& Show(World& world);
    static UIMall* Find(World& world);

    void RequestMallData(protocol::EMallType type, int page);
    void OnClickSystemMallTag();
    void OnClickPlayerMallTag();
    void OnClickMyGoodsTag();
    void OnClickNextPage();
    void OnClickPrePage();
    void OnClickSellBtn();
    void OnClickDrop();
    void OnClickClose();

    void OnMallResponse(const Package& pkg);
    void OnPostGoods(const Package& pkg);
    void OnMallBuy(const Package& pkg);
    void OnDropProp(const Package& pkg);

    protocol::EMallType CurMallType() const { return curMallType; }
    int CurPage() const { return curPage; }
    int LastPage() const { return lastPage; }

    Handle<UISell> sellPanel;
    Handle<UIBag> uiBag;
    Handle<UIMallListPanel> listPanel;
    Handle<Text> pageTxt;
    Handle<UIPlayerDetail> wallet;  // the player's gold and gems
    Handle<GameObject> cover;       // over the room behind the market, shown with it

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void OnClickTag(protocol::EMallType type);
    void ShowPage();

    protocol::EMallType curMallType = protocol::System;
    int curPage = 1;
    int lastPage = 1;
    bool started = false;
    bool listening = false;
    glm::vec2 laidOutFor{0, 0};  // the screen's units the layout was fitted to
};

}  // namespace sw
