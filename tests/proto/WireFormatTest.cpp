// Wire facts the client and the server rely on: exact encodings of a few messages, the
// proto3 default rules, packed and unpacked repeated numbers, and skipping unknown fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GateMsg.pb.h"
#include "PbCfg.pb.h"
#include "Protocol.pb.h"
#include "RoomMsg.pb.h"
#include "pbcomm.pb.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::vector<int> Octets(const std::string& s) {
    std::vector<int> out;
    for (char c : s) out.push_back(static_cast<unsigned char>(c));
    return out;
}

TEST(WireFormat, ClientZombieOperateIsTwoBytes) {
    protocol::OpPack pack;
    pack.set_optype(protocol::ZombieOperate);
    pack.set_oprole(0);
    pack.set_data("");
    EXPECT_EQ(Octets(pack.SerializeAsString()), (std::vector<int>{0x08, 0x08}));
}

TEST(WireFormat, IntoRoomForRoomZeroNormalIsEmptyAndReadsBack) {
    roommsg::IntoRoomRequest req;
    req.set_roomid(0);
    req.set_intotype(roommsg::Normal);
    const std::string wire = req.SerializeAsString();
    EXPECT_TRUE(wire.empty());

    roommsg::IntoRoomRequest back;
    back.set_roomid(5);
    back.set_intotype(roommsg::Restart);
    ASSERT_TRUE(back.ParseFromString(wire));
    EXPECT_EQ(back.roomid(), 0);
    EXPECT_EQ(back.intotype(), roommsg::Normal);
}

TEST(WireFormat, EmptyRegisterResponseIsAFailure) {
    gatemsg::ResponseRegister res;
    ASSERT_TRUE(res.ParseFromString(std::string()));
    EXPECT_TRUE(res.cookie().empty());
    EXPECT_EQ(res.error(), gatemsg::UnkonwErr);
    EXPECT_NE(res.error(), gatemsg::NonErr);
}

// Field 2 of GameDataResp (EmptyRes) and field 1 of the list messages, in both encodings.
struct RepeatedCase {
    const char* name;
    std::string wire;
};

class RepeatedInt32 : public ::testing::TestWithParam<RepeatedCase> {};

TEST_P(RepeatedInt32, GameDataEmptyResReadsBothEncodings) {
    protocol::GameDataResp resp;
    ASSERT_TRUE(resp.ParseFromString(GetParam().wire));
    ASSERT_EQ(resp.emptyres_size(), 3);
    EXPECT_EQ(resp.emptyres(0), 1);
    EXPECT_EQ(resp.emptyres(1), 300);
    EXPECT_EQ(resp.emptyres(2), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, RepeatedInt32,
    ::testing::Values(RepeatedCase{"packed", Bytes({0x12, 0x04, 0x01, 0xAC, 0x02, 0x07})},
                      RepeatedCase{"unpacked", Bytes({0x10, 0x01, 0x10, 0xAC, 0x02, 0x10, 0x07})},
                      // A writer may split a field into several packed runs, or mix both forms.
                      RepeatedCase{"mixed", Bytes({0x12, 0x01, 0x01, 0x10, 0xAC, 0x02, 0x12, 0x01, 0x07})}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WireFormat, RepeatedInt32IsWrittenPacked) {
    protocol::NatureResEmpty empty;
    empty.add_list(1);
    empty.add_list(2);
    EXPECT_EQ(Octets(empty.SerializeAsString()), (std::vector<int>{0x0A, 0x02, 0x01, 0x02}));

    pbcfg::NatureResCfg cfg;
    ASSERT_TRUE(cfg.ParseFromString(Bytes({0x28, 0x05, 0x28, 0x06})));
    ASSERT_EQ(cfg.hasproptypes_size(), 2);
    EXPECT_EQ(cfg.hasproptypes(1), 6);
}

TEST(WireFormat, UnknownFieldsAreSkipped) {
    // RoleData: field 1 Gold = 5, then a varint field 50, a length-delimited field 51 and a
    // fixed32 field 52 that this schema does not know, then field 7 SpaceID = 3.
    const std::string wire = Bytes({0x08, 0x05, 0x90, 0x03, 0x2A, 0x9A, 0x03, 0x02, 'h', 'i', 0xA5, 0x03,
                                    0x00, 0x00, 0x80, 0x3F, 0x38, 0x03});
    gatemsg::RoleData role;
    ASSERT_TRUE(role.ParseFromString(wire));
    EXPECT_EQ(role.gold(), 5);
    EXPECT_EQ(role.spaceid(), 3);

    // MergeFrom keeps fields already set and reads the rest.
    gatemsg::RoleData merged;
    merged.set_gem(9);
    ASSERT_TRUE(merged.MergeFromString(wire));
    EXPECT_EQ(merged.gem(), 9);
    EXPECT_EQ(merged.gold(), 5);
}

TEST(WireFormat, BagEntryTags) {
    pbcfg::Bag bag;
    pbcomm::PropItem item;
    item.set_type(3);
    item.set_count(2);
    (*bag.mutable_list())[3] = item;
    EXPECT_EQ(Octets(bag.SerializeAsString()), (std::vector<int>{10, 8, 8, 3, 18, 4, 8, 3, 16, 2}));

    pbcfg::Bag back;
    ASSERT_TRUE(back.ParseFromString(bag.SerializeAsString()));
    ASSERT_EQ(back.list().count(3), 1u);
    EXPECT_EQ(back.list().at(3).count(), 2);
}

TEST(WireFormat, NatureResDynamicLeavesOutZeroFromEntity) {
    protocol::NatureResDynamic res;
    res.set_id(4);
    res.set_resname("Rabbit");
    res.mutable_pos()->set_x(1.0f);
    res.set_fromentityid(0);
    // ID, ResName, Pos; field 5 (tag byte 0x28) is absent.
    EXPECT_EQ(res.SerializeAsString(), Bytes({0x08, 0x04, 0x12, 0x06, 'R', 'a', 'b', 'b', 'i', 't', 0x22,
                                              0x05, 0x0D, 0x00, 0x00, 0x80, 0x3F}));

    res.set_fromentityid(12);
    const std::string withFrom = res.SerializeAsString();
    EXPECT_EQ(withFrom.substr(withFrom.size() - 2), Bytes({0x28, 0x0C}));
}

TEST(WireFormat, LoginResponseKeepsMailOrder) {
    gatemsg::LoginResponse login;
    login.set_state(true);
    for (int prop : {30, 10, 20}) {
        gatemsg::GoldTransactionMsg sale;
        sale.set_prop(prop);
        sale.set_earn(prop * 2);
        login.add_mails()->set_content(sale.SerializeAsString());
    }

    gatemsg::LoginResponse back;
    ASSERT_TRUE(back.ParseFromString(login.SerializeAsString()));
    ASSERT_EQ(back.mails_size(), 3);
    std::vector<int> props;
    for (const auto& mail : back.mails()) {
        gatemsg::GoldTransactionMsg sale;
        ASSERT_TRUE(sale.ParseFromString(mail.content()));
        EXPECT_EQ(sale.earn(), sale.prop() * 2);
        props.push_back(sale.prop());
    }
    EXPECT_EQ(props, (std::vector<int>{30, 10, 20}));
}

TEST(WireFormat, EmptyBagDataIsAnEmptyBag) {
    gatemsg::RoleData role;
    pbcfg::Bag bag;
    ASSERT_TRUE(bag.ParseFromString(role.bagdata()));
    EXPECT_TRUE(bag.list().empty());
}

TEST(WireFormat, EnumValuesOutsideTheSchemaSurvive) {
    // A newer server may send values this client does not know; proto3 keeps the number.
    pbcfg::RoomCfg room;
    ASSERT_TRUE(room.ParseFromString(Bytes({0x08, 0x07})));
    EXPECT_EQ(static_cast<int>(room.type()), 7);
    EXPECT_EQ(Octets(room.SerializeAsString()), (std::vector<int>{0x08, 0x07}));
}

}  // namespace
