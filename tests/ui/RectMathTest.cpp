// Anchor and pivot arithmetic of rect transforms.
#include <gtest/gtest.h>

#include <optional>

#include "platform/ui/RectMath.h"

namespace sw {
namespace {

TEST(RectMath, PivotAndSizeFromAnchors) {
    const glm::vec2 parent{800, 600};
    const glm::vec2 centred{0.5f, 0.5f};
    struct Case {
        const char* Name;
        RectLayout Layout;
        glm::vec2 Size, Pivot;  // expected size and pivot position (parent-pivot-centred space)
    };
    const std::vector<Case> cases = {
        {"centred box", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {200, 100}, {0, 0}},
        {"moved box",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {200, 100}},
         {200, 100},
         {10, -20}},
        {"stretched", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, {800, 600}, {0, 0}},
        {"stretched inset", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}}, {780, 560}, {0, 0}},
        {"top-left corner", {{0, 1}, {0, 1}, {0, 1}, {5, -5}, {50, 50}}, {50, 50}, {-395, 295}},
        {"bottom strip", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 80}}, {800, 80}, {0, -290}},
        {"right pivot", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {100, 40}}, {100, 40}, {400, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RectMath::Size(c.Layout, parent), c.Size) << c.Name;
        EXPECT_EQ(RectMath::PivotInParent(c.Layout, parent, centred), c.Pivot) << c.Name;
        // Local position and anchored position are two spellings of one place.
        EXPECT_EQ(RectMath::AnchoredFromLocal(c.Layout, c.Pivot, parent, centred), c.Layout.AnchoredPosition)
            << c.Name;
    }
}

// A line stretched over its layer with edge offsets top = (0, -5p) and bottom = (0, 5p) is one
// part tall and centred; the pivot then sits where its local position says.
TEST(RectMath, EdgeOffsetsMakeABand) {
    const float p = 720.0f / 11;
    RectLayout line{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
    line.SetOffsetMax({0, -5 * p});
    line.SetOffsetMin({0, 5 * p});
    EXPECT_EQ(line.OffsetMax(), glm::vec2(0, -5 * p));
    EXPECT_EQ(line.OffsetMin(), glm::vec2(0, 5 * p));
    glm::vec2 size = RectMath::Size(line, {1280, 720});
    EXPECT_FLOAT_EQ(size.x, 1280);
    EXPECT_NEAR(size.y, p, 1e-3);
    line.AnchoredPosition = RectMath::AnchoredFromLocal(line, {0, 2 * p}, {1280, 720}, {0.5f, 0.5f});
    EXPECT_NEAR(RectMath::PivotInParent(line, {1280, 720}, {0.5f, 0.5f}).y, 2 * p, 1e-3);
}

TEST(RectMath, ScreenRectsAreTopLeft) {
    EXPECT_EQ(RectMath::ToScreen(Rect{10, 20, 100, 50}, 600), (Rect{10, 530, 100, 50}));
    EXPECT_TRUE((Rect{0, 0, 10, 10}).Contains({10, 10}));
    EXPECT_FALSE((Rect{0, 0, 10, 10}).Contains({10.5f, 3}));
}

// What a clip leaves of an element: its overlap, nothing for one that only touches the
// clip's edge, and a point or line inside it shows.
TEST(RectMath, VisiblePartOfAClippedRect) {
    const Rect clip{100, 100, 300, 200};
    struct Case {
        const char* Name;
        Rect R;
        std::optional<Rect> Part;
    };
    const Case cases[] = {
        {"inside", {150, 150, 50, 40}, Rect{150, 150, 50, 40}},
        {"cut at the bottom", {100, 280, 300, 40}, Rect{100, 280, 300, 20}},
        {"cut on three sides", {50, 50, 500, 100}, Rect{100, 100, 300, 50}},
        {"below", {100, 350, 300, 40}, std::nullopt},
        {"touching the bottom edge", {100, 300, 300, 40}, std::nullopt},
        {"touching the left edge", {60, 150, 40, 40}, std::nullopt},
        {"a point inside", {200, 200, 0, 0}, Rect{200, 200, 0, 0}},
        {"a point on the edge", {100, 200, 0, 0}, Rect{100, 200, 0, 0}},
        {"a line outside", {50, 150, 0, 40}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RectMath::VisiblePart(c.R, clip), c.Part);
    }
    // A clip with nothing left (a view scrolled out of its own outer view) shows nothing.
    const Rect empty = RectMath::Intersect(clip, Rect{500, 100, 50, 50});
    EXPECT_EQ(empty.W, 0);
    EXPECT_FALSE(RectMath::VisiblePart(Rect{500, 100, 0, 0}, empty));
    EXPECT_EQ(RectMath::Intersect(clip, Rect{0, 250, 150, 100}), (Rect{100, 250, 50, 50}));
}

}  // namespace
}  // namespace sw
