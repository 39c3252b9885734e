// Ground-plane conversions and the property lookup of a prop.
#include <gtest/gtest.h>

#include "config/StaticTool.h"
#include "tests/config/TableFixture.h"

namespace sw {
namespace {

TEST(StaticTool, PointsDropTheHeight) {
    // The second coordinate of a Point is the world z: (3, 7, 5) becomes (3, 5), and the height 7
    // is lost.
    const pbcomm::Point p = StaticTool::GetPoint({3, 7, 5});
    EXPECT_FLOAT_EQ(p.x(), 3);
    EXPECT_FLOAT_EQ(p.y(), 5);
    const glm::vec3 v{-2.5f, 11.0f, 40.25f};
    // The height is handed back separately, since the Point no longer has it. These values are
    // exact in binary, so plain equality holds.
    EXPECT_EQ(StaticTool::GetVector3(StaticTool::GetPoint(v), v.y), v);
    EXPECT_EQ(StaticTool::GetVector2(v), (glm::vec2{-2.5f, 40.25f}));
}

TEST(StaticTool, PropertyValueIsTheFirstMatch) {
    const auto prop = test::Encode<pbcfg::PropCfg>(
        "PropertyList { Property: EPThirst Value: '5' } "
        "PropertyList { Property: EPHunger Value: '30' } "
        "PropertyList { Property: EPHunger Value: '99' }");
    pbcfg::PropCfg cfg;
    ASSERT_TRUE(cfg.ParseFromString(prop));
    EXPECT_EQ(StaticTool::GetPropertyValue(cfg, pbcomm::EPHunger), "30");
    EXPECT_EQ(StaticTool::GetPropertyValue(cfg, pbcomm::EPThirst), "5");
    // An absent property gives nullopt, which callers can tell from an empty value.
    EXPECT_EQ(StaticTool::GetPropertyValue(cfg, pbcomm::EPAttack), std::nullopt);
}

}  // namespace
}  // namespace sw
