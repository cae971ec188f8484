#include <gtest/gtest.h>

#include <sstream>

#include "core/std_controls.h"

namespace tk {
namespace {

// Runs a script of input events on a list of five rows and counts the clicks. The
// words: S<n> the user selects row n; P and R a left press and release inside the list;
// Ro a left release outside it; p and r a right press and release; I<n> the program
// sets ItemIndex; A the program adds a row.
int ClicksFor(const std::string& script, bool clickOnSelChange = true) {
    TListBox list(nullptr);
    list.SetBounds({0, 0, 100, 100});
    list.Items().Assign({"1", "2", "3", "4", "5"});
    list.SetClickOnSelChange(clickOnSelChange);
    int clicks = 0;
    list.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++clicks;
    };
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        if (word[0] == 'S') list.HandleUserSelectionChange(std::stoi(word.substr(1)));
        else if (word == "P") list.HandleMouseDown(TMouseButton::mbLeft, 10, 10, 0);
        else if (word == "R") list.HandleMouseUp(TMouseButton::mbLeft, 10, 10, 0);
        else if (word == "Ro") list.HandleMouseUp(TMouseButton::mbLeft, 150, 10, 0);
        else if (word == "p") list.HandleMouseDown(TMouseButton::mbRight, 10, 10, 0);
        else if (word == "r") list.HandleMouseUp(TMouseButton::mbRight, 10, 10, 0);
        else if (word[0] == 'I') list.SetItemIndex(std::stoi(word.substr(1)));
        else if (word == "A") list.Items().Add("6");
        else ADD_FAILURE() << "unknown word " << word;
    }
    return clicks;
}

TEST(ListBoxClick, RunsByTheTriggerRules) {
    struct Case {
        const char* script;
        int clicks;
        const char* why;
    };
    const Case cases[] = {
        {"S2", 1, "a selection change by the keyboard"},
        {"S2 S3 S4", 3, "every further arrow key"},
        {"P S2 R", 1, "a press that selects a row clicks once, not again at the release"},
        {"P S2 R P R", 2, "a second click on the now selected row counts"},
        {"S2 P R", 1, "a keyboard change since the last release swallows the next release"},
        {"S2 P R P R", 2, "only the first release after the change is swallowed"},
        {"P R", 1, "a click that changes nothing (free space, the selected row) still clicks"},
        {"P Ro", 0, "a release outside the list is not a click"},
        {"R", 0, "a release without a press in the list is not a click"},
        {"p r", 0, "the right button never clicks"},
        {"I2 I-1 A", 0, "changes the program makes never click"},
        {"S2 S2", 1, "reporting the same selection again is no change"},
    };
    for (const Case& c : cases) EXPECT_EQ(ClicksFor(c.script), c.clicks) << c.script << ": " << c.why;

    EXPECT_EQ(ClicksFor("S2", false), 0) << "with ClickOnSelChange off a selection change does not click";
    EXPECT_EQ(ClicksFor("P S2 R", false), 1) << "but the press-and-release still does";
}

TEST(ListBoxClick, ItemIndexFollowsTheUserAndThePrograms) {
    TListBox list(nullptr);
    list.Items().Assign({"1", "2", "3"});
    EXPECT_EQ(list.ItemIndex(), -1);
    list.HandleUserSelectionChange(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    list.HandleUserSelectionChange(7);
    EXPECT_EQ(list.ItemIndex(), -1) << "a row outside the list counts as none";
    list.SetItemIndex(1);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_THROW(list.SetItemIndex(3), EInvalidOperation);
    list.Items().Assign({"only"});
    EXPECT_EQ(list.ItemIndex(), -1) << "replacing the rows drops the selection";
}

}  // namespace
}  // namespace tk
