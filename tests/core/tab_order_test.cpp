/*
 * Checks the form's tab order: walking through containers by their TabOrder, not creation order,
 * the form visits focusable controls only. Tab and Shift+Tab cycle among them, hidden or disabled
 * controls are skipped, and deleting the focused control clears ActiveControl and removes it from
 * its parent.
 */
#include <gtest/gtest.h>

#include "core/form.h"
#include "core/std_controls.h"

namespace tk {
namespace {

// Two panes as on the calendar window: a list inside nested panels on the left, a
// button inside a header panel on the right, created in an order unlike the tab order.
class TabOrder : public ::testing::Test {
protected:
    void SetUp() override {
        for (TWinControl* c : {right, left, header, frame}) c->SetBounds({0, 0, 100, 100});
        right->SetParent(&form);
        // The right pane is created and parented first, but it gets tab order 1, so the left
        // pane's list comes first.
        right->SetTabOrder(1);
        left->SetParent(&form);
        left->SetTabOrder(0);
        header->SetParent(right);
        button->SetParent(header);
        frame->SetParent(left);
        list->SetParent(frame);
        label->SetParent(right);
    }

    // The window owns its controls and destroys them.
    TForm form{nullptr};
    // Declared after the form, so the form already exists when it becomes the owner of each of
    // these controls.
    TPanel* right = new TPanel(&form);
    TPanel* left = new TPanel(&form);
    TPanel* header = new TPanel(&form);
    TPanel* frame = new TPanel(&form);
    TButton* button = new TButton(&form);
    TListBox* list = new TListBox(&form);
    TLabel* label = new TLabel(&form);
};

TEST_F(TabOrder, StopsAtFocusableControlsInTabOrderOnly) {
    std::vector<TWinControl*> stops = form.TabStops();
    ASSERT_EQ(stops.size(), 2u) << "panels and labels are not tab stops";
    EXPECT_EQ(stops[0], list);
    EXPECT_EQ(stops[1], button);
}

TEST_F(TabOrder, TabAndShiftTabCycle) {
    form.Show();
    // The list has tab order 0 through left and frame, so showing the form focuses it.
    EXPECT_EQ(form.ActiveControl(), list) << "showing the window focuses the first tab stop";
    EXPECT_TRUE(list->HandleKeyDown(TKey::Tab, 0));
    EXPECT_EQ(form.ActiveControl(), button);
    EXPECT_TRUE(button->HandleKeyDown(TKey::Tab, 0));
    EXPECT_EQ(form.ActiveControl(), list);
    // With only two stops, going backwards from the list wraps to the button.
    EXPECT_TRUE(list->HandleKeyDown(TKey::Tab, ssShift));
    EXPECT_EQ(form.ActiveControl(), button);
    // False means the key is not consumed.
    EXPECT_FALSE(button->HandleKeyDown(TKey::Tab, ssCtrl)) << "Ctrl+Tab is not the window's";
    EXPECT_FALSE(list->HandleKeyDown(TKey::Down, 0)) << "arrow keys stay with the list";
}

TEST_F(TabOrder, SkipsHiddenAndDisabledControls) {
    button->SetEnabled(false);
    form.Show();
    list->HandleKeyDown(TKey::Tab, 0);
    // The disabled button leaves no other stop, so focus stays on the list.
    EXPECT_EQ(form.ActiveControl(), list);
    button->SetEnabled(true);
    right->SetVisible(false);
    list->HandleKeyDown(TKey::Tab, 0);
    EXPECT_EQ(form.ActiveControl(), list) << "a control in a hidden panel is skipped";
}

TEST_F(TabOrder, TheActiveControlIsForgottenWhenDestroyed) {
    form.Show();
    // The form frees the list as its owner, so the test must not touch this pointer again.
    delete list;
    EXPECT_EQ(form.ActiveControl(), nullptr);
    EXPECT_EQ(frame->Controls().size(), 0u);
    // With no active control, the search starts afresh and finds the button, the only stop left.
    form.SelectNext(true);
    EXPECT_EQ(form.ActiveControl(), button);
}

}  // namespace
}  // namespace tk
