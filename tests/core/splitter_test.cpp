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

// The widget set reports that the bar lost the mouse mid-drag (another window took it):
// the drag ends where the last move left the pane, and later moves and the release move
// nothing.
TEST_F(SplitterDrag, EndsWhenTheMouseIsLost) {
    bar.HandleMouseDown(TMouseButton::mbLeft, 2, 10, 0);
    bar.HandleMouseMove(2 + 40, 10, 0);
    ASSERT_EQ(left.Width(), 210);
    bar.HandleMouseCaptureLost();
    bar.HandleMouseMove(60, 10, 0);
    bar.HandleMouseUp(TMouseButton::mbLeft, 80, 10, 0);
    EXPECT_EQ(left.Width(), 210);
    Drag(10);
    EXPECT_EQ(left.Width(), 220) << "the next drag starts afresh";
}

// A label clicks for a left press and release both inside it; a press whose mouse was
// lost in between is no press any more.
TEST(LabelClick, NeedsAPressAndAReleaseInsideWithTheMouseKept) {
    struct Case {
        const char* script;  // P press inside, R release inside, Ro release outside, L mouse lost
        int clicks;
    };
    const Case cases[] = {{"P R", 1}, {"P Ro", 0}, {"R", 0}, {"P L R", 0}, {"P Ro R", 0}, {"P L P R", 1}};
    for (const Case& c : cases) {
        TLabel label(nullptr);
        label.SetBounds({0, 0, 100, 16});
        int clicks = 0;
        label.OnClick = [&](TObject*) { ++clicks; };
        std::string script = c.script;
        for (size_t at = 0; at < script.size(); ++at) {
            if (script[at] == ' ') continue;
            if (script.compare(at, 2, "Ro") == 0) {
                label.HandleMouseUp(TMouseButton::mbLeft, 150, 5, 0);
                ++at;
            } else if (script[at] == 'P') {
                label.HandleMouseDown(TMouseButton::mbLeft, 10, 5, 0);
            } else if (script[at] == 'R') {
                label.HandleMouseUp(TMouseButton::mbLeft, 10, 5, 0);
            } else if (script[at] == 'L') {
                label.HandleMouseCaptureLost();
            }
        }
        EXPECT_EQ(clicks, c.clicks) << c.script;
    }
}

}  // namespace
}  // namespace tk
