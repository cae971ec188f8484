#include <gtest/gtest.h>

#include "core/std_controls.h"

namespace tk {
namespace {

TEST(SplitterPaneWidth, LimitsAndSnaps) {
    struct Case {
        int start, movement, max, minSize;
        bool autoSnap;
        int expected;
    };
    const Case cases[] = {
        {170, 10, 681, 30, true, 180},    // plain movement
        {170, -140, 681, 30, true, 30},   // exactly the minimum stays open
        {170, -141, 681, 30, true, 1},    // below the minimum collapses to one pixel
        {170, -500, 681, 30, true, 1},    // far past the edge as well
        {1, 28, 681, 30, true, 1},        // a collapsed pane stays shut below the minimum
        {1, 29, 681, 30, true, 30},       // and opens again when it reaches it
        {170, 600, 681, 30, true, 681},   // the far side keeps its minimum
        {170, -150, 681, 30, false, 30},  // without snapping the pane stops at the minimum
        {20, 0, 10, 30, true, 1},         // a window too narrow for both minimums
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitterPaneWidth(c.start, c.movement, c.max, c.minSize, c.autoSnap), c.expected)
            << "start " << c.start << ", movement " << c.movement;
}

// The calendar's arrangement: a left pane, the bar and a client pane in a 716 pixel
// wide container without a bevel.
class SplitterDrag : public ::testing::Test {
protected:
    void SetUp() override {
        window.SetBevelOuter(TPanelBevel::bvNone);
        window.SetBounds({0, 0, 716, 432});
        left.SetParent(&window);
        left.SetBounds({0, 0, 170, 432});
        left.SetAlign(TAlign::alLeft);
        right.SetParent(&window);
        right.SetAlign(TAlign::alClient);
        bar.SetParent(&window);
        bar.SetLeft(170);
    }

    // Drags the bar by `movement` pixels, reporting the mouse as the widget set does:
    // relative to the bar, which moves along under it.
    void Drag(int movement, TMouseButton button = TMouseButton::mbLeft) {
        bar.HandleMouseDown(button, 2, 10, 0);
        int target = bar.Left() + 2 + movement;
        for (int step = 1; step <= 4; ++step) {
            int screenX = bar.Left() + 2 + (target - (bar.Left() + 2)) * step / 4;
            bar.HandleMouseMove(screenX - bar.Left(), 10, 0);
        }
        bar.HandleMouseUp(button, target - bar.Left(), 10, 0);
    }

    TPanel window{nullptr};
    TPanel left{nullptr};
    TPanel right{nullptr};
    TSplitter bar{nullptr};
};

TEST_F(SplitterDrag, ResizesTheLeftPaneLive) {
    EXPECT_EQ(bar.BoundsRect(), (TRect{170, 0, 5, 432}));
    EXPECT_EQ(bar.Cursor(), TCursor::crHSplit);
    Drag(50);
    EXPECT_EQ(left.Width(), 220);
    EXPECT_EQ(bar.Left(), 220);
    EXPECT_EQ(right.BoundsRect(), (TRect{225, 0, 491, 432}));
}

TEST_F(SplitterDrag, CollapsesBelowTheMinimumAndReopens) {
    Drag(-150);
    EXPECT_EQ(left.Width(), 1);
    EXPECT_EQ(bar.Left(), 1);
    Drag(28);
    EXPECT_EQ(left.Width(), 1) << "29 pixels of movement from a 1 pixel pane is still below 30";
    Drag(29);
    EXPECT_EQ(left.Width(), 30);
}

TEST_F(SplitterDrag, StopsWhereTheRightPaneWouldBeNarrowerThanTheMinimum) {
    Drag(1000);
    EXPECT_EQ(left.Width(), 170 + 541 - 30);
    EXPECT_EQ(right.Width(), 30);
}

TEST_F(SplitterDrag, OnlyTheLeftButtonDrags) {
    Drag(50, TMouseButton::mbRight);
    Drag(50, TMouseButton::mbMiddle);
    EXPECT_EQ(left.Width(), 170);
}

}  // namespace
}  // namespace tk
