/*
 * Tests the alignment layout: AlignChildren placing items within a client rectangle, RectsCover
 * deciding whether pieces cover an area without a gap, and panels laying out children inside their
 * bevels and border when they are resized or a child is hidden. Each table case carries a name
 * that is printed on failure.
 */
#include <gtest/gtest.h>

#include "core/layout.h"
#include "core/std_controls.h"

namespace tk {
namespace {

// One layout: the items to place within client, and the expected rectangle of each item in the
// same order.
struct LayoutCase {
    const char* name;
    TRect client;
    std::vector<AlignItem> items;
    std::vector<TRect> expected;
};

TEST(AlignChildren, PlacesEveryKindOfAlignment) {
    const TAlign T = TAlign::alTop, B = TAlign::alBottom, L = TAlign::alLeft, R = TAlign::alRight,
                 C = TAlign::alClient, N = TAlign::alNone;
    // In the first case the top child spans the full width with height 10 and the bottom one sits
    // at y 60; left and right then split the band y 10..60, taking widths 15 and 25, leaving
    // {15,10,60,50} for the client. So edges go top, bottom, left, right, then the client. In the
    // too-little-room case the top keeps height 30 though only 20 exist, and the client clamps to
    // x 40, width 0.
    const std::vector<LayoutCase> cases = {
        {"each edge and the client",
         {0, 0, 100, 80},
         {{T, {5, 5, 10, 10}}, {B, {0, 0, 10, 20}}, {L, {0, 0, 15, 5}}, {R, {0, 0, 25, 5}}, {C, {0, 0, 1, 1}}},
         {{0, 0, 100, 10}, {0, 60, 100, 20}, {0, 10, 15, 50}, {75, 10, 25, 50}, {15, 10, 60, 50}}},
        {"the client rectangle's offset is kept (a panel's bevel)",
         {1, 1, 168, 430},
         {{T, {1, 1, 168, 50}}, {C, {1, 51, 168, 380}}},
         {{1, 1, 168, 50}, {1, 51, 168, 380}}},
        {"children of one kind keep the order of their positions, not of creation",
         {0, 0, 100, 100},
         {{L, {50, 0, 5, 10}}, {L, {0, 0, 20, 10}}, {C, {0, 0, 0, 0}}},
         {{20, 0, 5, 100}, {0, 0, 20, 100}, {25, 0, 75, 100}}},
        {"a hidden child keeps its bounds and takes no room",
         {0, 0, 100, 100},
         {{T, {3, 4, 5, 30}, false}, {C, {0, 0, 0, 0}}},
         {{3, 4, 5, 30}, {0, 0, 100, 100}}},
        {"an unaligned child keeps its bounds",
         {0, 0, 100, 100},
         {{N, {10, 20, 30, 40}}, {L, {0, 0, 10, 0}}},
         {{10, 20, 30, 40}, {0, 0, 10, 100}}},
        {"too little room: the rest shrinks to nothing",
         {0, 0, 40, 20},
         {{T, {0, 0, 0, 30}}, {L, {0, 0, 50, 0}}, {C, {0, 0, 0, 0}}},
         {{0, 0, 40, 30}, {0, 20, 50, 0}, {40, 20, 0, 0}}},
        {"a client rectangle of negative size counts as empty",
         {0, 0, -5, -5},
         {{C, {0, 0, 9, 9}}},
         {{0, 0, 0, 0}}},
    };
    for (const LayoutCase& c : cases) {
        // Returns one rectangle per item, in the items' order.
        std::vector<TRect> placed = AlignChildren(c.client, c.items);
        ASSERT_EQ(placed.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < placed.size(); ++i) {
            const TRect& got = placed[i];
            const TRect& want = c.expected[i];
            EXPECT_EQ(got, want) << c.name << ", item " << i << ": got " << got.Left << "," << got.Top << " "
                                 << got.Width << "x" << got.Height;
        }
    }
}

TEST(RectsCover, CoversOnlyWhenNoPixelIsLeftOpen) {
    const TRect area{10, 10, 100, 50};
    struct Case {
        const char* name;
        std::vector<TRect> pieces;
        bool covered;
    } cases[] = {
        {"nothing", {}, false},
        {"one piece exactly", {{10, 10, 100, 50}}, true},
        {"one larger piece", {{0, 0, 200, 200}}, true},
        {"top and rest", {{10, 10, 100, 20}, {10, 30, 100, 30}}, true},
        {"a one-pixel gap between them", {{10, 10, 100, 20}, {10, 31, 100, 29}}, false},
        {"one pixel short at the right", {{10, 10, 99, 50}}, false},
        {"overlapping quarters", {{10, 10, 60, 30}, {50, 10, 60, 30}, {10, 30, 60, 30}, {50, 30, 60, 30}}, true},
        {"three quarters", {{10, 10, 50, 25}, {60, 10, 50, 25}, {10, 35, 50, 25}}, false},
        {"a ring around a hole", {{10, 10, 100, 10}, {10, 50, 100, 10}, {10, 20, 10, 30}, {100, 20, 10, 30}}, false},
        {"beside the area", {{110, 10, 50, 50}}, false},
        {"empty pieces", {{10, 10, 0, 50}, {10, 10, 100, 0}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(RectsCover(area, c.pieces), c.covered) << c.name;
    // An empty area counts as covered even with no pieces.
    EXPECT_TRUE(RectsCover({5, 5, 0, 20}, {})) << "an empty area";
}

TEST(PanelLayout, ChildrenSitInsideTheBevelsAndBorder) {
    TPanel panel(nullptr);
    panel.SetBounds({0, 0, 100, 60});
    TPanel child(nullptr);
    child.SetAlign(TAlign::alClient);
    child.SetParent(&panel);
    EXPECT_EQ(child.BoundsRect(), (TRect{1, 1, 98, 58})) << "a raised outer bevel of width 1 insets by 1";

    panel.SetBevelInner(TPanelBevel::bvLowered);
    panel.SetBorderWidth(2);
    // Border 2 plus one for the outer bevel and one for the inner gives an inset of 4 per side:
    // 100-8=92, 60-8=52.
    EXPECT_EQ(child.BoundsRect(), (TRect{4, 4, 92, 52})) << "border plus one bevel width per bevel";

    panel.SetBevelOuter(TPanelBevel::bvNone);
    panel.SetBevelInner(TPanelBevel::bvNone);
    panel.SetBorderWidth(0);
    EXPECT_EQ(child.BoundsRect(), (TRect{0, 0, 100, 60}));
}

TEST(PanelLayout, ResizingAContainerLaysOutNestedChildren) {
    TPanel outer(nullptr);
    outer.SetBounds({0, 0, 200, 100});
    TPanel header(nullptr), body(nullptr);
    header.SetParent(&outer);
    header.SetAlign(TAlign::alTop);
    header.SetHeight(50);
    body.SetParent(&outer);
    body.SetAlign(TAlign::alClient);
    TPanel inner(nullptr);
    inner.SetParent(&body);
    inner.SetAlign(TAlign::alClient);

    // The outer client becomes {1,1,298,398}; the header takes 50 and the body the remaining 348,
    // and the body is itself a raised panel, insetting inner by 1 to 296 by 346.
    outer.SetBounds({0, 0, 300, 400});
    EXPECT_EQ(header.BoundsRect(), (TRect{1, 1, 298, 50}));
    EXPECT_EQ(body.BoundsRect(), (TRect{1, 51, 298, 348}));
    EXPECT_EQ(inner.BoundsRect(), (TRect{1, 1, 296, 346}));

    header.SetVisible(false);
    // Hiding the header relayouts the parent, so the body grows to the full client.
    EXPECT_EQ(body.BoundsRect(), (TRect{1, 1, 298, 398})) << "hiding a child gives its room to the others";
}

}  // namespace
}  // namespace tk
