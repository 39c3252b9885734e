// Writes the seed corpus of the network fuzzers: one file per server-to-client command the
// client handles, each holding one valid frame (length = 2 + payload, command, payload) with a
// representative message - nested messages of the envelopes included - and one file with all of
// them in a row. The fuzzers start from these instead of from nothing, so every handler's deep
// paths are reached in the few seconds ctest gives them.
//
// usage: net_fuzz_seeds DIR
#include "GateMsg.pb.h"
#include "PbCfg.pb.h"
#include "Protocol.pb.h"
#include "RoomMsg.pb.h"

#include <google/protobuf/message_lite.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The length counts the two command bytes but not its own four, so a 300-byte payload gives 302
// (0x12e), written as 2e 01 00 00, and the whole frame is 306 bytes.
std::string Frame(protocol::EClientMsg cmd, const std::string& payload) {
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size() + 2);
    std::string out;
    // Shifting out the low byte first fixes the byte order, whatever the host's own order is.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xff);
    // Only the low 16 bits of the command are written, so a command number has to fit in two
    // bytes.
    out += static_cast<char>(cmd & 0xff);
    out += static_cast<char>((cmd >> 8) & 0xff);
    return out + payload;
}

// The payload is the serialized message alone; main has Frame put the header in front of it.
struct Seed {
    protocol::EClientMsg Cmd;
    std::string Payload;
};

// The order here is the order of the frames in the combined file. Each command may appear once
// only: main names the file after the command, so a second entry would overwrite the first one's
// file.
std::vector<Seed> Seeds() {
    std::vector<Seed> out;
    // The message is serialized at once, so it must be complete before this call; later changes to
    // it do not reach the seed.
    auto add = [&](protocol::EClientMsg cmd, const google::protobuf::MessageLite& message) {
        out.push_back({cmd, message.SerializeAsString()});
    };

    gatemsg::CheckViersionRes version;
    version.set_ischeck(true);
    add(protocol::CheckVersion, version);

    gatemsg::ResponseRegister registered;
    registered.set_cookie("0123456789abcdef0123456789abcdef");
    registered.set_error(gatemsg::NonErr);
    add(protocol::ReqRegister, registered);

    gatemsg::LoginResponse login;
    login.set_state(true);
    // A reference into login: what is set on it needs no copying back.
    gatemsg::RoleData& role = *login.mutable_roleinfo();
    role.set_gold(100);
    role.set_gem(20);
    role.set_playername("岛民");
    role.set_curblood(100);
    role.set_spaceid(2);
    // The bag travels as serialized bytes inside a field of the role, so it is filled before it is
    // serialized, and that before login is added. The sale in the mail below is nested the same
    // way.
    pbcfg::Bag bag;
    auto& item = (*bag.mutable_list())[1];
    item.set_type(8);
    item.set_count(3);
    role.set_bagdata(bag.SerializeAsString());
    gatemsg::GoldTransactionMsg sale;
    sale.set_prop(7);
    sale.set_earn(30);
    login.add_mails()->set_content(sale.SerializeAsString());
    add(protocol::ReqLogin, login);

    roommsg::LobbyInfo lobby;
    // The ids are deliberately unsorted in effect: the list arrives as 5, 2, 9, with each role
    // count equal to its id.
    for (int id : {5, 2, 9}) {
        auto* room = lobby.add_rooms();
        room->set_id(id);
        room->set_rolecount(id);
        room->set_type(pbcomm::GTMelee);
    }
    add(protocol::ReqRoomInfos, lobby);

    // The id 11 given here comes back in the operate pack, the game data and the chase target, so
    // in the combined file those later messages refer to the role that entered.
    roommsg::IntoRoomResponse entry;
    entry.set_errorcode(roommsg::NonErr);
    entry.set_idinroom(11);
    entry.set_gametype(pbcomm::GTMelee);
    add(protocol::IntoRoom, entry);

    protocol::OpOperateRes operated;
    operated.set_prop(8);
    operated.set_count(1);
    protocol::OpPack op;
    // The operation type has to match the message serialized into the data field, as the outer
    // pack parses whatever those bytes hold.
    op.set_optype(protocol::Operate);
    op.set_oprole(11);
    op.set_data(operated.SerializeAsString());
    add(protocol::ReqOperate, op);

    protocol::EntityDataList entities;
    auto* entity = entities.add_list();
    entity->set_id(12);
    entity->set_posx(3);
    entity->set_posy(4);
    entity->set_name("海风");
    entities.add_removedlist(13);
    protocol::GameEventPackage event;
    event.set_eventtype(protocol::Evt_EntityDead);
    event.set_data(entities.SerializeAsString());
    add(protocol::GameEvent, event);

    protocol::GameDataResp game;
    game.mutable_roledata()->set_id(11);
    game.add_emptyres(4);
    add(protocol::ReqGameData, game);

    protocol::AIChase chase;
    chase.set_target(11);
    chase.set_speed(2);
    protocol::AIAction action;
    action.set_type(protocol::Chase);
    action.set_entityid(20);
    action.set_data(chase.SerializeAsString());
    add(protocol::AIActionMsg, action);

    // Id 12 is also the entity listed in the game event above, so the combined file shows it
    // before it leaves.
    protocol::PlayerExit left;
    left.set_id(12);
    add(protocol::PlayerExitGame, left);

    protocol::UpdateRoleRes update;
    update.set_curblood(80);
    update.set_hunger(60);
    update.set_thirst(40);
    add(protocol::UpdateRoleData, update);

    protocol::PropMakeResp made;
    made.set_targetprop(9);
    add(protocol::MakeProp, made);

    pbcomm::MallDataItem goods;
    goods.set_prop(7);
    goods.set_count(2);
    goods.set_price(15);
    protocol::MallDataResp mall;
    auto* listed = mall.add_datas();
    listed->set_id(1);
    listed->set_data(goods.SerializeAsString());
    add(protocol::MallRequest, mall);

    // A message with no field set serializes to nothing, so this frame is its six header bytes
    // with length 2.
    add(protocol::PostGoods, protocol::PublishGoodsResp{});

    protocol::MallBuyResp bought;
    bought.set_prop(7);
    bought.set_count(1);
    add(protocol::MallBuy, bought);

    protocol::DropPropResp dropped;
    dropped.set_prop(7);
    add(protocol::DropPropResult, dropped);

    protocol::PingPong pong;
    pong.set_time(734);
    add(protocol::Ping, pong);

    // Pushed directly because there is no message to serialize; the payload stays empty.
    out.push_back({protocol::GameCenterLogin, {}});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: net_fuzz_seeds DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    // The error code overload keeps a failure from throwing. A directory that could not be made
    // shows up at the end, when the combined file is missing.
    std::filesystem::create_directories(dir, error);
    std::string all;
    for (const Seed& seed : Seeds()) {
        const std::string frame = Frame(seed.Cmd, seed.Payload);
        all += frame;
        // The temporary stream closes at the end of the statement, so each file is complete before
        // the next. Binary mode keeps a 0x0a byte from being expanded on Windows.
        std::ofstream(dir / protocol::EClientMsg_Name(seed.Cmd), std::ios::binary) << frame;
    }
    std::ofstream(dir / "AllInARow", std::ios::binary) << all;
    if (!std::filesystem::exists(dir / "AllInARow")) {
        std::cerr << "cannot write the seeds into " << dir << "\n";
        return 1;
    }
    return 0;
}
